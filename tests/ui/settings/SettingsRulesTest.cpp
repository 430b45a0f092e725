/*
 * Checks the pure rules behind the settings window without building any widget. It covers when
 * Restore Defaults is offered, the fixed texts, the closed-lid section's states, the splitting of
 * backtick code spans into runs and the power-settings command picked for a desktop name. Each
 * test feeds literal inputs and compares against literal expected values.
 */
#include "ui/settings/SettingsRules.h"

#include <gtest/gtest.h>

namespace tamb {
namespace {

TEST(SettingsRules, RestoreDefaultsOnlyWhileSomethingDiffers)
{
    EXPECT_FALSE(canRestoreDefaults(PolicyConfig::defaults()));
    // Each of the eight durations on its own, by a fraction of a minute the table shows as the
    // same whole minutes.
    for (Timeouts PolicyConfig::*side : {&PolicyConfig::ac, &PolicyConfig::battery}) {
        for (Duration Timeouts::*field :
             {&Timeouts::workingCap, &Timeouts::blocked, &Timeouts::finished, &Timeouts::remote}) {
            PolicyConfig config = PolicyConfig::defaults();
            // The first .* picks the ac or battery Timeouts and the second picks one Duration in
            // it. Raising a single duration by 0.5 must still count as a difference, so the
            // comparison cannot round to the minutes the table shows.
            config.*side.*field += 0.5;
            EXPECT_TRUE(canRestoreDefaults(config));
        }
    }
}

TEST(SettingsRules, Texts)
{
    EXPECT_EQ(neverSleepTitle(true), "The system is set never to sleep on power adapter");
    EXPECT_EQ(neverSleepTitle(false), "The system is set never to sleep on battery");
    EXPECT_EQ(batteryRuleText(), "It's plugged in, or above 25% on battery while you're away with remote control.");
}

TEST(SettingsRules, ClosedLidSectionHasThreeStates)
{
    const std::string adds =
        "Setup adds one admin rule that allows only `systemctl mask --runtime` of the sleep targets, and asks for "
        "your password.";
    const std::string added =
        "Setup added one admin rule that allows only `systemctl mask --runtime` of the sleep targets.";
    // The first argument is whether the rule is installed and the second whether setup is under
    // way. Not installed and idle offers an enabled "Set Up…", and not installed while waiting
    // disables the control.
    EXPECT_EQ(lidSection(false, false), (LidSection{LidSection::Control::setUp, true, "Set Up\u2026", adds, false}));
    EXPECT_EQ(lidSection(false, true), (LidSection{LidSection::Control::waiting, false, "Waiting\u2026", adds, false}));
    EXPECT_EQ(lidSection(true, false), (LidSection{LidSection::Control::toggle, true, "", added, true}));
    // Once the rule is installed, the in-progress flag no longer changes the section.
    EXPECT_EQ(lidSection(true, true), lidSection(true, false));
}

struct RunsCase {
    const char *name;
    const char *text;
    std::vector<TextRun> runs;
};

class InlineCode : public testing::TestWithParam<RunsCase> {};

TEST_P(InlineCode, SplitsCodeSpansWithoutTheirBackticks)
{
    EXPECT_EQ(inlineCodeRuns(GetParam().text), GetParam().runs);
}

// A lone backtick stays in plain text. Double backticks enclose a span that may hold a single
// backtick. Empty text yields no runs at all, not one empty run.
const RunsCase runsCases[] = {
    {"plain", "Saved to config.json.", {{"Saved to config.json.", false}}},
    {"oneSpan",
     "allows only `pmset disablesleep`.",
     {{"allows only ", false}, {"pmset disablesleep", true}, {".", false}}},
    {"spanAtBothEnds", "`a` and `b`", {{"a", true}, {" and ", false}, {"b", true}}},
    {"unmatchedBacktickStays", "it's a ` alone", {{"it's a ` alone", false}}},
    {"doubleTicksHoldASingleOne", "run ``a`b`` now", {{"run ", false}, {"a`b", true}, {" now", false}}},
    {"empty", "", {}},
};

// Each case's name becomes the test's suffix, so names must be distinct valid identifiers.
INSTANTIATE_TEST_SUITE_P(Texts, InlineCode, testing::ValuesIn(runsCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tamb

namespace tamb {
namespace {

TEST(SettingsRules, PowerSettingsOfTheDesktop)
{
    using Command = std::vector<std::string>;
    // A colon-separated desktop list still matches GNOME. An unknown or empty name yields an empty
    // command.
    EXPECT_EQ(powerSettingsCommand("GNOME"), (Command{"gnome-control-center", "power"}));
    EXPECT_EQ(powerSettingsCommand("ubuntu:GNOME"), (Command{"gnome-control-center", "power"}));
    EXPECT_EQ(powerSettingsCommand("KDE"), (Command{"systemsettings", "kcm_powerdevilprofilesconfig"}));
    EXPECT_EQ(powerSettingsCommand("XFCE"), (Command{"xfce4-power-manager-settings"}));
    EXPECT_EQ(powerSettingsCommand("i3"), Command{});
    EXPECT_EQ(powerSettingsCommand(""), Command{});
}

} // namespace
} // namespace tamb
