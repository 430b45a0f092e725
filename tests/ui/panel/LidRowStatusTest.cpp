/*
 * Tests the lid row's status text and tone, chosen from whether the helper is installed, the lid
 * verdict, whether the lid is closed and whether an external display is on, and the row's fixed
 * help text. The table runs as a parameterised suite, one test per case name.
 */
#include "ui/panel/LidRowStatus.h"

#include <gtest/gtest.h>

namespace tamb {
namespace {

using Reason = LidVerdict::Reason;

// Inputs to lidRowStatus and the text and tone it must give for them.
struct LidCase {
    const char *name;
    bool installed;
    LidVerdict verdict;
    bool lidClosed;
    bool externalDisplay;
    const char *shown;
    LidTone tone;
};

class LidRowStatusTest : public testing::TestWithParam<LidCase> {};

TEST_P(LidRowStatusTest, FirstMatchingRowWins)
{
    const LidCase &c = GetParam();
    const LidRowStatus status = lidRowStatus(c.installed, c.verdict, c.lidClosed, c.externalDisplay);
    EXPECT_EQ(status.text, c.shown);
    EXPECT_EQ(status.tone, c.tone);
}

// When not installed, the setup text wins whatever the verdict; each disarm reason has its own
// text, with heat and low battery in the caution tone; when armed, the lid and display states pick
// among three active texts.
const LidCase lidCases[] = {
    {"notInstalledWhateverTheVerdict", false, LidVerdict::armed(), true, true, "One-time setup; asks for your password",
     LidTone::quiet},
    {"notInstalledLowBattery", false, LidVerdict::disarmed(Reason::lowBattery), false, false,
     "One-time setup; asks for your password", LidTone::quiet},
    {"off", true, LidVerdict::disarmed(Reason::off), false, false, "Off; with no display on, the computer sleeps",
     LidTone::quiet},
    {"nothingToHold", true, LidVerdict::disarmed(Reason::nothingToHold), true, false, "Ready when an agent is working",
     LidTone::quiet},
    {"tooWarm", true, LidVerdict::disarmed(Reason::tooWarm), false, false, "Paused while the computer is hot",
     LidTone::caution},
    {"lowBattery", true, LidVerdict::disarmed(Reason::lowBattery), false, false, "Paused: battery below 25%",
     LidTone::caution},
    {"batteryNotRemote", true, LidVerdict::disarmed(Reason::batteryNotRemote), false, false,
     "On battery: only while you're away", LidTone::quiet},
    {"armedLidOpen", true, LidVerdict::armed(), false, true, "Close it anytime; agents keep running", LidTone::active},
    {"armedClosedWithDisplay", true, LidVerdict::armed(), true, true, "Closed; awake even if the display goes off",
     LidTone::active},
    {"armedClosedAlone", true, LidVerdict::armed(), true, false, "Closed; awake for your agents", LidTone::active},
};

INSTANTIATE_TEST_SUITE_P(Table, LidRowStatusTest, testing::ValuesIn(lidCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LidRowHelpTest, SpeaksOfThisSystem)
{
    // The help text is fixed, whatever the state.
    EXPECT_EQ(lidRowHelp(),
              "With the lid closed and no display on, the system sleeps right away. This keeps the "
              "computer awake while agents need it, then lets it sleep. More in Settings.");
}

} // namespace
} // namespace tamb
