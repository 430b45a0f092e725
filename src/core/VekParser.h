#pragma once

#include "Date.h"
#include "VekEvent.h"
#include "VekStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Readers of the companion tool's outputs: the watcher's JSON lines, its client list, its version
// text and its listings. Stateless: every read decodes afresh, and nothing reports an error; a
// failure is an absent result or an empty list.
namespace tamb::VekParser {

// Creator name of the companion terminal's own blocks; other creators carry no program status.
inline constexpr std::string_view terminalCreator = "com.brightmantle.terminal";

// One watcher line without its line break; no value means the line is ignored. A status record
// turned down for its block id alone, one longer than an id is kept, is VekEvent::RecordRejected.
std::optional<VekEvent> event(std::string_view line);

struct AppClient {
    std::string clientID;
    std::optional<int32_t> pid;
    friend bool operator==(const AppClient &, const AppClient &) = default;
};

// The first client of kind "app" in the tool's client list.
std::optional<AppClient> appClient(std::string_view json);

// "vek 1.4.2 (build 311), api 7" from the tool's version output; none without a "vek " line.
std::optional<std::string> versionSummary(std::string_view output);

// The listings of records, sessions and terminal blocks; empty when they cannot be read.
std::vector<VekStatus> snapshot(std::string_view json);
std::vector<std::string> sessionIDs(std::string_view json);
std::vector<std::string> terminalBlockIDs(std::string_view json);

// An ISO 8601 time with fractional seconds, or else without; none when neither reads.
std::optional<Date> parseDate(std::string_view text);

} // namespace tamb::VekParser
