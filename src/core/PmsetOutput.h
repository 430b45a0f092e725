#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamb {

// The two power-settings facts the application reads, whichever command printed them.
struct SleepSettings {
    // True when system sleep is switched off (the closed-lid override is on); absent when unknown.
    std::optional<bool> sleepDisabled;
    // Minutes of idle before system sleep; 0 means never. Absent when unknown.
    std::optional<int64_t> systemSleepMinutes;

    friend bool operator==(const SleepSettings &, const SleepSettings &) = default;
};

using SleepSettingsReader = SleepSettings (*)(std::string_view text);

// Reader of the text that `pmset -g` prints.
namespace PmsetOutput {

// "SleepDisabled 1" gives true, any other value false; no such line gives no value.
std::optional<bool> sleepDisabled(std::string_view text);
// The value of the "sleep" line as a decimal integer.
std::optional<int64_t> systemSleepMinutes(std::string_view text);
SleepSettings settings(std::string_view text);

// The non-empty lines of the text (split at line feeds), each as its non-empty tokens between
// Unicode white space. Ill-formed UTF-8 is repaired first.
std::vector<std::vector<std::string>> tokenize(std::string_view text);

} // namespace PmsetOutput

} // namespace tamb
