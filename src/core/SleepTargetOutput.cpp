/*
 * Maps the first word that systemctl prints to sleepDisabled; the idle timeout is always unknown.
 */
#include "SleepTargetOutput.h"

namespace tamb::SleepTargetOutput {

std::optional<bool> sleepDisabled(std::string_view text)
{
    const auto lines = PmsetOutput::tokenize(text);
    if (lines.empty())
        return std::nullopt;
    // tokenize keeps no empty lines or tokens, so a non-empty result has a first line with at
    // least one word.
    const std::string &word = lines.front().front();
    return word == "masked-runtime" || word == "masked";
}

std::optional<int64_t> systemSleepMinutes(std::string_view)
{
    return std::nullopt;
}

SleepSettings settings(std::string_view text)
{
    return {sleepDisabled(text), systemSleepMinutes(text)};
}

} // namespace tamb::SleepTargetOutput
