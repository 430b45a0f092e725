#pragma once

#include "core/Policy.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamb {

// The rows of the settings window's hold table and the rules of its pickers, as plain values.
// Durations in the table are whole minutes; the timeouts file holds seconds.

// The glyph at the left of a row.
enum class HoldMark { working, blocked, doneAndError, idle, remote };

struct HoldRow {
    HoldMark mark;
    std::string title; // also the row's identity
    std::string detail;
    Duration Timeouts::*path = nullptr; // the duration the row edits; none for a row without pickers
    std::vector<std::int64_t> choices;  // the presets, in minutes
};

// Working, Needs you, Done or error, Idle, Remote control: in this order, built afresh.
std::vector<HoldRow> holdRows();

// The largest number of whole minutes the table shows or writes: minutes × 60 s still fits a
// 64-bit integer and is exactly a double, so a value saved from the table reads back unchanged.
inline constexpr std::int64_t maxHoldMinutes = (std::int64_t(1) << 53) / 60;

// A duration in seconds as whole minutes, truncated toward zero. A timeouts file may hold any
// finite number; a count of minutes beyond ±maxHoldMinutes is shown and offered as the nearest end
// of that range, so no conversion overflows.
std::int64_t wholeMinutes(Duration seconds);

// The picker's entries: the value in force together with the presets, once each, ascending.
std::vector<std::int64_t> pickerOptions(std::int64_t current, const std::vector<std::int64_t> &choices);

// The configuration to save when `minutes` is chosen in the picker of `field` on `side`: the one
// duration set to minutes × 60 s, the seven others as in force. None when the choice is the entry
// already shown, so that choosing it writes nothing.
std::optional<PolicyConfig> chosenConfig(const PolicyConfig &inForce, Timeouts PolicyConfig::*side,
                                         Duration Timeouts::*field, std::int64_t minutes);

// The label of the entry for `minutes`: the long duration text of minutes × 60 s, except that from
// 100 hours on it counts days and hours ("69d 10h", not "1666h 39m"), so that no entry up to the
// "∞" of a year is wider than the picker's column.
QString optionLabel(std::int64_t minutes);

// The label of the entry in force, `seconds` long: optionLabel() of its whole minutes, except that
// a hold shorter than a minute reads in seconds ("30s"), where "0m" would read as no hold at all.
QString inForceLabel(Duration seconds);

} // namespace tamb
