/*
 * Builds the rows of the settings window's hold table and converts between hold durations in
 * seconds and the whole-minute entries of its pickers. Each row's member pointer selects one
 * duration in Timeouts. The table reads that duration through wholeMinutes() and pickerOptions(),
 * labels the entries with optionLabel() and inForceLabel(), and writes a choice back with
 * chosenConfig().
 */
#include "ui/settings/HoldRows.h"

#include "ui/look/Theme.h"

#include <algorithm>
#include <cmath>

namespace tamb {

std::vector<HoldRow> holdRows()
{
    // The Idle row leaves path null and choices empty; the table reads a null path as a row with
    // dashes in place of pickers.
    return {
        {HoldMark::working,
         "Working",
         "Holds while running, up to this long in case one gets stuck.",
         &Timeouts::workingCap,
         {30, 60, 120, 240, 480, 720}},
        {HoldMark::blocked,
         "Needs you",
         "Waiting on permission or an answer.",
         &Timeouts::blocked,
         {5, 10, 15, 30, 60, 120}},
        {HoldMark::doneAndError,
         "Done or error",
         "Finished or failed, so you can catch up.",
         &Timeouts::finished,
         {1, 2, 5, 10, 15, 30}},
        {HoldMark::idle, "Idle", "At rest. Never holds.", nullptr, {}},
        {HoldMark::remote,
         "Remote control",
         "At least this long while you're away with remote control on, so replies from your phone can land. "
         "Touching the computer ends it.",
         &Timeouts::remote,
         {10, 20, 30, 60, 120, 240}},
    };
}

std::int64_t wholeMinutes(Duration seconds)
{
    // Truncated before the range checks: 150 s gives 2.5 and then 2, and -90 s gives -1.5 and then
    // -1. Infinities pass through trunc unchanged and are caught below.
    const double minutes = std::trunc(seconds / 60.0);
    // NaN fails every comparison, so it would reach the conversion untouched.
    if (std::isnan(minutes))
        return 0;
    // Compared as doubles before converting: converting a double outside the range is undefined.
    if (minutes >= double(maxHoldMinutes))
        return maxHoldMinutes;
    if (minutes <= -double(maxHoldMinutes))
        return -maxHoldMinutes;
    return std::int64_t(minutes);
}

std::vector<std::int64_t> pickerOptions(std::int64_t current, const std::vector<std::int64_t> &choices)
{
    std::vector<std::int64_t> options = choices;
    options.push_back(current);
    // Sorting then unique() drops a value in force that matches a preset: with current 60 and
    // presets {30, 60, 120}, the result is {30, 60, 120}; with current 45, it is {30, 45, 60,
    // 120}.
    std::sort(options.begin(), options.end());
    options.erase(std::unique(options.begin(), options.end()), options.end());
    return options;
}

std::optional<PolicyConfig> chosenConfig(const PolicyConfig &inForce, Timeouts PolicyConfig::*side,
                                         Duration Timeouts::*field, std::int64_t minutes)
{
    // Compared with the minutes shown, not the seconds: with 90 s in force, the entry shows 1, and
    // choosing 1 keeps the 90 s instead of writing 60.
    if (minutes == wholeMinutes(inForce.*side.*field))
        return std::nullopt;
    minutes = std::clamp(minutes, -maxHoldMinutes, maxHoldMinutes);
    PolicyConfig config = inForce;
    config.*side.*field = Duration(minutes * 60);
    return config;
}

QString optionLabel(std::int64_t minutes)
{
    const Duration seconds = Duration(std::clamp(minutes, -maxHoldMinutes, maxHoldMinutes) * 60);
    constexpr std::int64_t day = 24 * 60;
    if (minutes < 100 * 60 || seconds > Theme::horizon)
        return Theme::longDuration(seconds);
    // For 100000 minutes: 100000 / 1440 gives 69 days, and the remaining 640 minutes give 10
    // hours, so the label is "69d 10h".
    const std::int64_t hours = minutes % day / 60;
    const QString days = QString::number(minutes / day) + QLatin1Char('d');
    return hours == 0 ? days : days + QLatin1Char(' ') + QString::number(hours) + QLatin1Char('h');
}

QString inForceLabel(Duration seconds)
{
    // A whole 60 s or more, zero and negative values go on to optionLabel(); 59.9 s truncates to
    // "59s".
    if (seconds > 0 && seconds < 60)
        return QString::number(std::int64_t(seconds)) + QLatin1Char('s');
    return optionLabel(wholeMinutes(seconds));
}

} // namespace tamb
