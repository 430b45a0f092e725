/*
 * Tests the keep-awake rules and the step slider's geometry as plain functions at a fixed now. A
 * stored index is clamped on each read to the stops for the power source; the chosen stop gives
 * the drawer heading; a hold's start, end and now give the share still to run and the strip's
 * text; and a pointer x snaps to a slider position. Most tests are tables run through
 * parameterised suites, each case named after its name field.
 */
#include "ui/panel/KeepAwakeRules.h"

#include "app/TimeText.h"
#include "core/Policy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tamb {
namespace {

// A fixed instant, so end times and fractions come out the same on every run.
constexpr Date now{1'800'000'000.0};
constexpr double minute = 60;
constexpr double hour = 3600;

// One stored index read on mains or battery, with the index it clamps to, the stop it picks
// (nullopt for until stopped) and the heading's duration text.
struct StoredCase {
    const char *name;
    int stored;
    bool onAC;
    int index;
    std::optional<Duration> stop;
    const char *duration;
};

class StoredIndexTest : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredIndexTest, ClampsOnEveryRead)
{
    const StoredCase &c = GetParam();
    const auto stops = ManualHold::stops(c.onAC);
    EXPECT_EQ(KeepAwake::clampedIndex(c.stored, stops.size()), c.index);
    EXPECT_EQ(KeepAwake::chosenStop(stops, c.stored), c.stop);
    EXPECT_EQ(KeepAwake::drawerHeading(c.stop, now).duration, c.duration);
}

// On mains there are 11 stops, 0 to 10, the last endless; on battery 10 stops end at 8h, so a
// stored 10 or more reads as 8h there. The lowest and highest int still clamp to the ends.
const StoredCase storedCases[] = {
    {"freshInstallIsOneHour", KeepAwake::defaultStopIndex, true, 3, hour, "1h"},
    {"negativeIsFirst", -5, true, 0, 15 * minute, "15m"},
    {"hugeIsUntilStoppedOnMains", 99, true, 10, std::nullopt, "\u221e"},
    {"hugeIsEightHoursOnBattery", 99, false, 9, 8 * hour, "8h"},
    {"untilStoppedReadsEightHoursOnBattery", 10, false, 9, 8 * hour, "8h"},
    {"untilStoppedBackOnMains", 10, true, 10, std::nullopt, "\u221e"},
    {"ninetyMinutes", 4, true, 4, 90 * minute, "1h 30m"},
    {"lowestInt", std::numeric_limits<int>::min(), true, 0, 15 * minute, "15m"},
    {"highestInt", std::numeric_limits<int>::max(), false, 9, 8 * hour, "8h"},
};

INSTANTIATE_TEST_SUITE_P(Stops, StoredIndexTest, testing::ValuesIn(storedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// With no stops, any stored index clamps to 0 and no stop is chosen.
TEST(KeepAwakeRulesTest, ClampOfAnEmptyListStaysAtZero)
{
    EXPECT_EQ(KeepAwake::clampedIndex(5, 0), 0);
    EXPECT_EQ(KeepAwake::chosenStop({}, 5), std::nullopt);
}

TEST(KeepAwakeRulesTest, DrawerEndTextIsTheClockTimeOfNowPlusTheStop)
{
    EXPECT_EQ(KeepAwake::drawerHeading(hour, now).end, "until " + TimeText::shortTime(now + hour));
    EXPECT_EQ(KeepAwake::drawerHeading(8 * hour, now).end, "until " + TimeText::shortTime(now + 8 * hour));
    EXPECT_EQ(KeepAwake::drawerHeading(std::nullopt, now).end, "until stopped");
}

// A hold's start and end, and the share still to run at now.
struct StripCase {
    const char *name;
    Date start;
    Date end;
    double fraction;
};

class HoldFractionTest : public testing::TestWithParam<StripCase> {};

TEST_P(HoldFractionTest, ShowsTheShareStillToRun)
{
    const StripCase &c = GetParam();
    EXPECT_DOUBLE_EQ(KeepAwake::holdFraction(c.start, c.end, now), c.fraction);
    EXPECT_DOUBLE_EQ(KeepAwake::stripContent(c.start, c.end, now).fraction, c.fraction);
}

// The share is the time left over the whole hold, e.g. 1h left of 2h is 0.5 and 1 min left of 90
// is 1/90. Open-ended, empty, reversed or not yet started holds read as full; ended ones as 0,
// never below; infinite bounds read as empty.
const StripCase fractionCases[] = {
    {"openEndedIsFull", now - hour, Date::distantFuture(), 1},
    {"startEqualsEndIsFull", now - minute, now - minute, 1},
    {"endBeforeStartIsFull", now, now - minute, 1},
    {"justStartedIsFull", now, now + hour, 1},
    {"startInTheFutureStaysFull", now + minute, now + hour, 1},
    {"oneMinuteOfNinetyLeft", now - 89 * minute, now + minute, 1.0 / 90},
    {"halfway", now - hour, now + hour, 0.5},
    {"endedIsEmpty", now - hour, now, 0},
    {"pastEndNeverNegative", now - 2 * hour, now - hour, 0},
    {"notANumberIsEmpty", Date(-std::numeric_limits<double>::infinity()), Date(std::numeric_limits<double>::infinity()),
     0},
};

INSTANTIATE_TEST_SUITE_P(Fractions, HoldFractionTest, testing::ValuesIn(fractionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(KeepAwakeRulesTest, StripOfAnOpenEndedHold)
{
    // An open-ended hold has no time left, offers no extension and shows a full strip.
    const KeepAwake::StripContent strip = KeepAwake::stripContent(now - hour, Date::distantFuture(), now);
    EXPECT_TRUE(strip.openEnded);
    EXPECT_EQ(strip.title, "Kept awake until you stop");
    EXPECT_EQ(strip.timeLeft, std::nullopt);
    EXPECT_FALSE(strip.offersExtension);
    EXPECT_EQ(strip.fraction, 1);
}

TEST(KeepAwakeRulesTest, StripOfAHoldWithAnEnd)
{
    // Started a minute ago with 89 minutes to go: 89/90 of the 90-minute hold remains, shown as
    // 1h29.
    const Date end = now + 89 * minute;
    const KeepAwake::StripContent strip = KeepAwake::stripContent(now - minute, end, now);
    EXPECT_FALSE(strip.openEnded);
    EXPECT_EQ(strip.title, "Kept awake until " + TimeText::shortTime(end));
    EXPECT_EQ(strip.timeLeft, "1h29");
    EXPECT_TRUE(strip.offersExtension);
    EXPECT_DOUBLE_EQ(strip.fraction, 89.0 / 90);
}

// An x on a track of the given width with count positions; nullopt where the track has no step.
struct SnapCase {
    const char *name;
    double x;
    double width;
    int count;
    std::optional<int> position;
};

class StepSliderSnapTest : public testing::TestWithParam<SnapCase> {};

TEST_P(StepSliderSnapTest, SnapsToTheNearestPosition)
{
    const SnapCase &c = GetParam();
    EXPECT_EQ(StepSliderGeometry::positionAt(c.x, c.width, c.count), c.position);
}

// 11 positions on 212 points: a step of 20, ticks at 6, 26, … 206.
const SnapCase snapCases[] = {
    {"leftOfTheFirstTick", -40, 212, 11, 0},
    {"onTheFirstTick", 6, 212, 11, 0},
    {"justBeforeHalfway", 15.9, 212, 11, 0},
    {"halfwayTakesTheHigher", 16, 212, 11, 1},
    {"onATick", 106, 212, 11, 5},
    {"onTheLastTick", 206, 212, 11, 10},
    {"beyondTheLastTick", 500, 212, 11, 10},
    {"onePositionHasNoStep", 100, 212, 1, std::nullopt},
    {"noPositionsHaveNoStep", 100, 212, 0, std::nullopt},
    {"tooNarrowHasNoStep", 5, 12, 11, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Positions, StepSliderSnapTest, testing::ValuesIn(snapCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StepSliderGeometryTest, KnobCentre)
{
    // The step is (212 − 2·6)/(11 − 1) = 20, and position i sits at 6 + 20i, so position 3 is at
    // 66; with one or no position the knob stays at the first tick.
    EXPECT_DOUBLE_EQ(StepSliderGeometry::step(212, 11), 20);
    EXPECT_DOUBLE_EQ(StepSliderGeometry::knobCentre(212, 11, 0), 6);
    EXPECT_DOUBLE_EQ(StepSliderGeometry::knobCentre(212, 11, 3), 66);
    EXPECT_DOUBLE_EQ(StepSliderGeometry::knobCentre(212, 11, 10), 206);
    EXPECT_DOUBLE_EQ(StepSliderGeometry::knobCentre(212, 1, 0), 6);
    EXPECT_DOUBLE_EQ(StepSliderGeometry::knobCentre(212, 0, 0), 6);
}

TEST(StepSliderGeometryTest, AdjustmentsStopAtTheEnds)
{
    // increment stops at count − 1 and decrement at 0.
    EXPECT_EQ(StepSliderGeometry::increment(3, 11), 4);
    EXPECT_EQ(StepSliderGeometry::increment(10, 11), 10);
    EXPECT_EQ(StepSliderGeometry::decrement(3), 2);
    EXPECT_EQ(StepSliderGeometry::decrement(0), 0);
}

} // namespace
} // namespace tamb
