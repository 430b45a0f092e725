#pragma once

#include "core/Date.h"

#include <string>

namespace tamb::TimeText {

// "HH:MM:SS" in the local time zone, 24-hour clock, ASCII digits whatever the locale: the prefix of
// every event-log line.
std::string logClock(Date date);

// Hours and minutes in the user's locale, as short as the locale writes them; for log lines that
// tell the user when a hold ends.
std::string shortTime(Date date);

// "yyyy-MM-dd HH:mm:ss +0000" in UTC: dates in the state file.
std::string utcDescription(Date date);

// Control characters of outside text (companion records, session files) written as escapes, so a
// crafted title or status can't forge lines in the line-based log and state file.
std::string escapeControls(const std::string &text);

} // namespace tamb::TimeText
