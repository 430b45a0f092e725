#pragma once

#include "core/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace tamb::KeepAwake {

// The user default that remembers the slider's last position, and the position of a fresh
// installation (one hour in the list of offered durations).
inline constexpr const char *manualHoldStopKey = "manualHoldStop";
inline constexpr int defaultStopIndex = 3;

// What "+30m" adds to a running hold.
inline constexpr Duration extension = 1800;

// The stored index may be anything an older run or a hand edit left; reading it clamps it to the
// offered durations, and nothing but the slider writes it back.
int clampedIndex(int stored, std::size_t stopCount);
// The offered duration at the clamped index; none stands for "until stopped".
std::optional<Duration> chosenStop(const std::vector<std::optional<Duration>> &stops, int stored);

// The drawer's heading: the chosen duration, and when a hold started now would end.
struct DrawerHeading {
    std::string duration; // "1h", "∞"
    std::string end;      // "until 14:05", "until stopped"
    friend bool operator==(const DrawerHeading &, const DrawerHeading &) = default;
};
DrawerHeading drawerHeading(std::optional<Duration> stop, Date now);

// What the strip shows of a running hold at `now`.
struct StripContent {
    bool openEnded = false;
    std::string title;                   // "Kept awake until 14:05", "Kept awake until you stop"
    std::optional<std::string> timeLeft; // "1h29"; none for an open-ended hold
    bool offersExtension = false;        // "+30m"
    double fraction = 1;                 // share of the hold still to run, 0 … 1
    friend bool operator==(const StripContent &, const StripContent &) = default;
};
StripContent stripContent(Date start, Date end, Date now);
double holdFraction(Date start, Date end, Date now);

} // namespace tamb::KeepAwake

// The step slider's geometry, in its own coordinates: knob and ticks sit `inset` in from either
// edge, so the knob never overhangs the slider.
namespace tamb::StepSliderGeometry {

inline constexpr double inset = 6;
inline constexpr double knobDiameter = 12;
inline constexpr double height = 16;

// The distance between two positions; 0 when there are fewer than two.
double step(double width, int count);
double knobCentre(double width, int count, int index);
// The position a pointer at `x` selects: nearest position, halves to the higher one, clamped;
// none while the slider has no room to move (step 0).
std::optional<int> positionAt(double x, double width, int count);

// The keyboard and accessibility steps; they stop at the ends.
int increment(int index, int count);
int decrement(int index);

} // namespace tamb::StepSliderGeometry
