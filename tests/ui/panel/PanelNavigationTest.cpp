/*
 * Tests PanelNavigation, which holds which agent row is selected and whether the keep-awake drawer
 * is open, and sends a change signal for each only when a setter really changes the value. reset()
 * clears both through the same setters, so it signals just for the values that were set.
 * openSettings() runs the action given to setOpenSettings(), and does nothing if no action was
 * given.
 */
#include "ui/panel/PanelNavigation.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tamb {
namespace {

TEST(PanelNavigationTest, StartsOnTheListWithTheDrawerClosedAndNoSettingsAction)
{
    PanelNavigation navigation;
    EXPECT_FALSE(navigation.selected());
    EXPECT_FALSE(navigation.keepAwakeOpen());
    navigation.openSettings(); // does nothing, and must not crash
}

TEST(PanelNavigationTest, NotifiesOnlyOnRealChanges)
{
    PanelNavigation navigation;
    QSignalSpy selected(&navigation, &PanelNavigation::selectedChanged);
    QSignalSpy drawer(&navigation, &PanelNavigation::keepAwakeOpenChanged);

    navigation.setSelected(std::nullopt);
    navigation.setKeepAwakeOpen(false);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(drawer.count(), 0);

    navigation.setSelected(std::string("vek:1"));
    navigation.setSelected(std::string("vek:1"));
    EXPECT_EQ(selected.count(), 1);
    navigation.setSelected(std::string("vek:2"));
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(navigation.selected(), std::optional<std::string>("vek:2"));

    navigation.setKeepAwakeOpen(true);
    navigation.setKeepAwakeOpen(true);
    EXPECT_EQ(drawer.count(), 1);

    // Both values are set at this point, so reset signals each once more: the selection count goes
    // from 2 to 3 and the drawer count from 1 to 2.
    navigation.reset();
    EXPECT_EQ(selected.count(), 3);
    EXPECT_EQ(drawer.count(), 2);
    EXPECT_FALSE(navigation.selected());
    EXPECT_FALSE(navigation.keepAwakeOpen());
}

TEST(PanelNavigationTest, OpenSettingsCallsTheInstalledAction)
{
    PanelNavigation navigation;
    int calls = 0;
    navigation.setOpenSettings([&calls] { ++calls; });
    navigation.openSettings();
    navigation.openSettings();
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace tamb
