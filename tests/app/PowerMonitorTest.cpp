/*
 * Tests PowerMonitor against FakePowerSource. The monitor reads the mains flag and the battery
 * percent when it is constructed, and takes the source's notifications only after start(). It
 * calls onChange only when the mains flag changes, and stores the new values whether or not a
 * callback is set. On refresh() it reads again only the facts the source does not announce, and it
 * stops watching when it is destroyed.
 */
#include "app/PowerMonitor.h"
#include "fakes/FakePowerSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamb {
namespace {

TEST(PowerMonitor, ReadsBothFactsAtCreationAndKeepsThemUntilStarted)
{
    FakePowerSource source;
    source.onAC = false;
    source.batteryPercent = 64;
    PowerMonitor monitor(source);
    EXPECT_FALSE(monitor.onAC());
    EXPECT_EQ(monitor.batteryPercent(), 64);

    source.onAC = true;
    source.notify();
    // A notification before start() is not taken in: the source is not yet watched, so the flag
    // read at creation stays.
    EXPECT_FALSE(monitor.onAC());
    EXPECT_FALSE(source.isWatched());
}

TEST(PowerMonitor, CallsOnChangeOnlyWhenTheMainsFlagFlips)
{
    FakePowerSource source;
    source.batteryPercent = 80;
    PowerMonitor monitor(source);
    std::vector<bool> flips;
    monitor.onChange = [&](bool onAC) { flips.push_back(onAC); };
    monitor.start();

    source.batteryPercent = 79;
    source.notify();
    EXPECT_EQ(monitor.batteryPercent(), 79);
    EXPECT_TRUE(flips.empty());

    source.onAC = false;
    source.batteryPercent = std::nullopt;
    source.notify();
    // The second notification carries the same flag, so it adds no second flip; the missing
    // battery percent is stored as nullopt.
    source.notify();
    EXPECT_EQ(flips, std::vector<bool>{false});
    EXPECT_FALSE(monitor.onAC());
    EXPECT_EQ(monitor.batteryPercent(), std::nullopt);
}

TEST(PowerMonitor, FlipsWithoutACallbackAreStillStored)
{
    FakePowerSource source;
    PowerMonitor monitor(source);
    monitor.start();
    source.onAC = false;
    source.notify();
    EXPECT_FALSE(monitor.onAC());
}

TEST(PowerMonitor, WithoutNotificationsKeepsTheValuesReadAtCreation)
{
    FakePowerSource source;
    source.canWatch = false;
    PowerMonitor monitor(source);
    monitor.start();
    source.onAC = false;
    source.notify();
    // With canWatch false, start() subscribes to nothing, so the notification is lost and the
    // value read at creation stays.
    EXPECT_TRUE(monitor.onAC());
}

// Facts that no notification announces (the kernel's files without a power service) are read again
// on refresh; announced ones are not read for nothing.
TEST(PowerMonitor, RefreshReadsAgainOnlyWhatIsNotAnnounced)
{
    FakePowerSource source;
    PowerMonitor monitor(source);
    std::vector<bool> flips;
    monitor.onChange = [&](bool onAC) { flips.push_back(onAC); };
    monitor.start();

    source.onAC = false;
    const int reads = source.reads;
    monitor.refresh();
    // While the source announces, refresh() reads nothing: the read count is unchanged and onAC
    // stays true though the source now says false.
    EXPECT_EQ(source.reads, reads);
    EXPECT_TRUE(monitor.onAC());

    source.announces = false;
    source.batteryPercent = 42;
    monitor.refresh();
    EXPECT_FALSE(monitor.onAC());
    EXPECT_EQ(monitor.batteryPercent(), 42);
    // A second refresh with the flag unchanged gives no further onChange call.
    monitor.refresh();
    EXPECT_EQ(flips, std::vector<bool>{false});
}

TEST(PowerMonitor, StopsWatchingWhenDestroyed)
{
    FakePowerSource source;
    {
        PowerMonitor monitor(source);
        monitor.start();
        EXPECT_TRUE(source.isWatched());
    }
    EXPECT_FALSE(source.isWatched());
}

} // namespace
} // namespace tamb
