/*
 * Checks the footer menu model that footerMenuItems builds: the fixed order of its items, and that
 * the updater flag adds a check item before the version line, which is disabled and prefixed with
 * "tamb ".
 */
#include "ui/panel/FooterMenu.h"

#include <gtest/gtest.h>

namespace tamb {
namespace {

using Kind = FooterMenuItem::Kind;

TEST(FooterMenuTest, WithoutAnUpdaterGoesFromTheSeparatorStraightToTheVersion)
{
    const std::vector<FooterMenuItem> expected = {
        {Kind::openEventLog, "Open Event Log", true},
        {Kind::copyState, "Copy State", true},
        {Kind::separator, "", true},
        {Kind::version, "tamb 1.2 (7)", false},
        {Kind::separator, "", true},
        {Kind::quit, "Quit tamb", true},
    };
    EXPECT_EQ(footerMenuItems(false, "1.2 (7)"), expected);
}

TEST(FooterMenuTest, WithAnUpdaterOffersTheCheckBeforeTheVersion)
{
    const std::vector<FooterMenuItem> items = footerMenuItems(true, "dev");
    // The updater adds one item to the six above: the check sits at index 3, after the first
    // separator, and the version moves to index 4.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[3], (FooterMenuItem{Kind::checkForUpdates, "Check for Updates\u2026", true}));
    EXPECT_EQ(items[4], (FooterMenuItem{Kind::version, "tamb dev", false}));
}

} // namespace
} // namespace tamb
