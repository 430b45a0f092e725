#pragma once

#include "PmsetOutput.h"

#include <optional>
#include <string_view>

namespace tamb {

// Reader of the text that `systemctl is-enabled sleep.target` prints: the Linux stand-in for the
// power settings, where the closed-lid override is a runtime mask of the sleep targets.
namespace SleepTargetOutput {

// True when the first word is "masked-runtime" or "masked", false for any other word (enabled,
// static, ...); no word at all (the command printed nothing) gives no value.
std::optional<bool> sleepDisabled(std::string_view text);
// systemd has no single idle-sleep timeout to read here: always unknown.
std::optional<int64_t> systemSleepMinutes(std::string_view text);
SleepSettings settings(std::string_view text);

} // namespace SleepTargetOutput

} // namespace tamb
