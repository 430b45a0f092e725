/*
 * Tests the panel's lid row against a controller fixture whose rig fakes the pkexec tool, the
 * sudoers rule, the lid flag, the displays and the power source. Without the rule the row shows a
 * "Set up" link; clicking it runs one administrator prompt and waits on it with a disabled button.
 * Once the rule exists, a switch replaces the link. The switch mirrors lid mode in both
 * directions, and the status text and colours follow the controller's verdict.
 */
#include "ui/panel/LidRow.h"

#include "support/WaitFor.h"
#include "ui/look/RendersStatically.h"
#include "ui/look/Theme.h"
#include "ui/panel/ControllerFixture.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/widgets/InkSwitch.h"
#include "ui/widgets/LinkButton.h"

#include <gtest/gtest.h>

namespace tamb {
namespace {

class LidRowTest : public test::ControllerFixture {
protected:
    void install()
    {
        rig.installRule();
        // Evaluates after writing the rule so the controller already reports lid support when a
        // row is built.
        controller.evaluate();
    }
    // The fake administrator prompt: succeeds by writing the rule, or is dismissed.
    void promptWritesTheRule()
    {
        // The script creates the sudoers.d directory first, so the echo can write the rule even
        // when the directory does not exist yet.
        rig.tools.addScript("pkexec",
                            "mkdir -p '" + rig.path("sudoers.d") + "' && echo rule > '" + rig.sudoersPath() + "'");
    }
};

TEST_F(LidRowTest, WithoutTheRuleOffersTheSetupWhateverTheVerdict)
{
    // Lid mode on with an hour's hold would read as active once set up, but without the rule the
    // row still offers only the setup.
    controller.setLidModeEnabled(true);
    controller.holdManually(3600);
    LidRow row(controller, navigation);
    EXPECT_EQ(row.status().text, "One-time setup; asks for your password");
    EXPECT_TRUE(row.setupButton()->isVisibleTo(&row));
    EXPECT_EQ(row.setupButton()->text(), QStringLiteral("Set up"));
    EXPECT_FALSE(row.lidSwitch()->isVisibleTo(&row));
    EXPECT_EQ(row.iconColour(), Theme::secondary());
    EXPECT_EQ(row.statusColour(), Theme::tertiary());
    EXPECT_EQ(row.toolTip().toStdString(), lidRowHelp());
}

TEST_F(LidRowTest, SetupWaitsThenShowsTheSwitchOn)
{
    promptWritesTheRule();
    LidRow row(controller, navigation);
    row.setupButton()->click();
    EXPECT_TRUE(row.installing());
    EXPECT_EQ(row.setupButton()->text(), QStringLiteral("Waiting\u2026"));
    EXPECT_FALSE(row.setupButton()->isEnabled());
    // The click lands on a disabled button, so the pkexec call count checked below stays at one.
    row.setupButton()->click(); // disabled: no second prompt
    ASSERT_TRUE(test::waitFor([&] { return !row.installing(); }));

    EXPECT_EQ(rig.tools.calls("pkexec").size(), 1u);
    EXPECT_TRUE(controller.lidInstalled());
    EXPECT_TRUE(row.lidSwitch()->isVisibleTo(&row));
    EXPECT_FALSE(row.setupButton()->isVisibleTo(&row));
    EXPECT_TRUE(row.lidSwitch()->isChecked());
    EXPECT_EQ(row.status().text, "Ready when an agent is working");
}

TEST_F(LidRowTest, DismissedSetupReturnsToTheLink)
{
    // The fake pkexec exits with 126, the status pkexec gives when its dialog is dismissed, and
    // writes no rule.
    rig.tools.add("pkexec", 126);
    LidRow row(controller, navigation);
    row.setupButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return !row.installing(); }));
    EXPECT_EQ(rig.tools.calls("pkexec").size(), 1u);
    EXPECT_FALSE(controller.lidInstalled());
    EXPECT_EQ(row.setupButton()->text(), QStringLiteral("Set up"));
    EXPECT_TRUE(row.setupButton()->isEnabled());
    EXPECT_EQ(row.status().text, "One-time setup; asks for your password");
}

// A setup started elsewhere (an earlier panel, the settings window) is not this row's: it offers
// "Set up" again, and pressing it waits for the one prompt that is open.
TEST_F(LidRowTest, SetupStartedElsewhere)
{
    promptWritesTheRule();
    // The controller starts the prompt here, not the row, so the row is not installing; its click
    // joins that same prompt instead of starting a second one.
    controller.installLidSupport();
    LidRow row(controller, navigation);
    EXPECT_FALSE(row.installing());
    EXPECT_EQ(row.setupButton()->text(), QStringLiteral("Set up"));
    row.setupButton()->click();
    EXPECT_TRUE(row.installing());
    ASSERT_TRUE(test::waitFor([&] { return !row.installing(); }));
    EXPECT_EQ(rig.tools.calls("pkexec").size(), 1u);
    EXPECT_TRUE(row.lidSwitch()->isVisibleTo(&row));
}

TEST_F(LidRowTest, SwitchAssignsTheModeAndTheStatusFollows)
{
    install();
    LidRow row(controller, navigation);
    EXPECT_FALSE(row.lidSwitch()->isChecked());
    EXPECT_EQ(row.status().text, "Off; with no display on, the computer sleeps");
    EXPECT_EQ(row.statusColour(), Theme::tertiary());
    EXPECT_EQ(row.iconColour(), Theme::secondary());

    row.lidSwitch()->click();
    EXPECT_TRUE(controller.lidModeEnabled());
    EXPECT_EQ(row.status().text, "Ready when an agent is working");

    // 3600 seconds of manual hold is what turns the ready status into the active, primary-coloured
    // one.
    controller.holdManually(3600);
    EXPECT_EQ(row.status(), (LidRowStatus{"Close it anytime; agents keep running", LidTone::active}));
    EXPECT_EQ(row.iconColour(), Theme::primary());
    EXPECT_EQ(row.statusColour(), Theme::primary());

    // A closed lid with an external display needs a fresh evaluate before the row reports the
    // closed status.
    rig.rootDomain->flags[RootDomain::lidClosedFlag] = true;
    rig.displays->external = true;
    controller.evaluate();
    EXPECT_EQ(row.status().text, "Closed; awake even if the display goes off");

    controller.setLidModeEnabled(false); // from elsewhere, such as the settings window
    EXPECT_FALSE(row.lidSwitch()->isChecked());
    EXPECT_EQ(row.status().text, "Off; with no display on, the computer sleeps");
}

TEST_F(LidRowTest, LowBatteryIsAmber)
{
    install();
    controller.setLidModeEnabled(true);
    controller.holdManually(3600);
    // Battery at 12% on no AC is under the 25% shown in the status, so the verdict pauses with the
    // caution tone.
    rig.powerSource->onAC = false;
    rig.powerSource->batteryPercent = 12;
    rig.powerSource->notify();
    LidRow row(controller, navigation);
    // Static rendering makes the switch land at its end position at once rather than animate, so
    // position 1 can be read right after refresh.
    setRendersStatically(&row, true);
    row.refresh();
    EXPECT_EQ(row.lidSwitch()->position(), 1) << "the switch is drawn on";
    EXPECT_EQ(row.status(), (LidRowStatus{"Paused: battery below 25%", LidTone::caution}));
    EXPECT_EQ(row.iconColour(), Theme::amber());
    EXPECT_EQ(row.statusColour(), Theme::amber());
}

} // namespace
} // namespace tamb
