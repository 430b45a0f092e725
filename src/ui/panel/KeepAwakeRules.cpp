/*
 * Pure rules behind the keep-awake drawer, the running-hold strip and the step slider. They turn a
 * stored slider index, a hold's start and end, and the current time into an index, heading and
 * strip texts and a remaining fraction, and map slider widths and pointer positions to knob
 * places. Nothing here keeps state, so callers may use them in any order.
 */
#include "ui/panel/KeepAwakeRules.h"

#include "app/TimeText.h"
#include "ui/look/Theme.h"

#include <algorithm>
#include <cmath>

namespace tamb::KeepAwake {

int clampedIndex(int stored, std::size_t stopCount)
{
    // With no offered durations last is -1, and the outer max makes it 0: stored 7 with 4 stops
    // gives 3, stored -2 gives 0.
    const int last = static_cast<int>(stopCount) - 1;
    return std::min(std::max(stored, 0), std::max(last, 0));
}

std::optional<Duration> chosenStop(const std::vector<std::optional<Duration>> &stops, int stored)
{
    if (stops.empty())
        return std::nullopt;
    return stops[static_cast<std::size_t>(clampedIndex(stored, stops.size()))];
}

DrawerHeading drawerHeading(std::optional<Duration> stop, Date now)
{
    DrawerHeading heading;
    heading.duration = Theme::longDuration(stop).toStdString();
    heading.end = stop ? "until " + TimeText::shortTime(now + *stop) : std::string("until stopped");
    return heading;
}

double holdFraction(Date start, Date end, Date now)
{
    const double length = end - start;
    // A distant-future end or a non-positive length reads as full, which also keeps the division
    // below from dividing by zero.
    if (end.isDistantFuture() || !(length > 0))
        return 1;
    // Capped at 1 for a now before the start: with start 0, end 3600 and now 900 it gives 2700 /
    // 3600 = 0.75; after the end it turns negative and becomes 0.
    const double f = std::min((end - now) / length, 1.0);
    if (std::isnan(f) || f < 0)
        return 0;
    return f;
}

StripContent stripContent(Date start, Date end, Date now)
{
    StripContent content;
    // An end past the horizon is as good as none: no clock time of an unreachable year, no "+30m".
    content.openEnded = Theme::endsNever(end, now);
    content.fraction = holdFraction(start, end, now);
    if (content.openEnded) {
        content.title = "Kept awake until you stop";
        return content;
    }
    content.title = "Kept awake until " + TimeText::shortTime(end);
    content.timeLeft = Theme::duration(now, end).toStdString();
    content.offersExtension = true;
    return content;
}

} // namespace tamb::KeepAwake

namespace tamb::StepSliderGeometry {

double step(double width, int count)
{
    if (count < 2)
        return 0;
    return (width - knobDiameter) / (count - 1);
}

double knobCentre(double width, int count, int index)
{
    return inset + index * step(width, count);
}

std::optional<int> positionAt(double x, double width, int count)
{
    const double s = step(width, count);
    // Width 100 with 5 positions gives a step of (100 - 12) / 4 = 22, so x 39 gives (39 - 6) / 22
    // = 1.5, which rounds to position 2.
    if (!(s > 0))
        return std::nullopt;
    // std::round takes halves away from zero: a pointer halfway between two ticks picks the higher.
    const double raw = std::round((x - inset) / s);
    return static_cast<int>(std::clamp(raw, 0.0, static_cast<double>(count - 1)));
}

int increment(int index, int count)
{
    return std::min(index + 1, count - 1);
}

int decrement(int index)
{
    return std::max(index - 1, 0);
}

} // namespace tamb::StepSliderGeometry
