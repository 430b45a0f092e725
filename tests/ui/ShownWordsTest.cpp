/*
 * Searches every text the interface shows for another platform's wording. It first calls the text
 * functions over all their cases, then gathers every text block, button label and tooltip of a
 * built settings window. One regular expression holds the forbidden words, and each failure prints
 * the offending text.
 */
#include "ui/panel/AgentDetailTexts.h"
#include "ui/panel/AgentRows.h"
#include "ui/panel/LidRowStatus.h"
#include "ui/panel/PanelTexts.h"
#include "ui/settings/HoldRows.h"
#include "ui/settings/SettingsRig.h"
#include "ui/settings/SettingsRules.h"
#include "ui/settings/TextBlock.h"
#include "ui/widgets/TimeTag.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <regex>

namespace tamb {
namespace {

// Words of another platform that a text shown on this one must not use.
bool speaksOfAnotherPlatform(const std::string &text)
{
    // Mac must stand as a whole word, so longer words that contain it pass; the other terms match
    // anywhere.
    static const std::regex words("\\bMac\\b|macOS|pmset|Battery Settings|Battery \u203a|menu bar");
    return std::regex_search(text, words);
}

TEST(ShownWordsTest, NoTextFunctionUsesAnotherPlatformsWords)
{
    std::vector<std::string> texts = {neverSleepTitle(true), neverSleepTitle(false), batteryRuleText(), lidRowHelp(),
                                      letItSleepTooltip()};
    // The lid section's footnote under all four installed and installing combinations.
    for (bool installed : {false, true})
        for (bool installing : {false, true})
            texts.push_back(lidSection(installed, installing).footnote);
    for (const HoldRow &row : holdRows())
        texts.push_back(row.detail);
    using Reason = LidVerdict::Reason;
    // Each verdict, armed and every disarm reason, with the lid open and closed.
    for (const LidVerdict &verdict :
         {LidVerdict::armed(), LidVerdict::disarmed(Reason::off), LidVerdict::disarmed(Reason::nothingToHold),
          LidVerdict::disarmed(Reason::tooWarm), LidVerdict::disarmed(Reason::lowBattery),
          LidVerdict::disarmed(Reason::batteryNotRemote)})
        for (bool lidClosed : {false, true})
            texts.push_back(lidRowStatus(true, verdict, lidClosed, false).text);
    texts.push_back(headerSubtitle({}, {.systemNeverSleeps = true}));
    const AgentRow waiting = test::agentRow("claude", ProgramState::blocked, 600);
    // A blocked row's time tag, to check the wording of its tooltip.
    texts.push_back(timeTagContent(waiting, test::testNow).toolTip.toStdString());

    for (const std::string &text : texts)
        EXPECT_FALSE(speaksOfAnotherPlatform(text)) << text;
}

TEST(ShownWordsTest, TheSettingsWindowUsesThisPlatformsWords)
{
    test::SettingsRig s;
    SettingsPorts ports = s.ports();
    // A power settings command is set in the ports before the view is built, as the checks below
    // expect its button.
    ports.powerSettings = {QStringLiteral("gnome-control-center"), QStringLiteral("power")};
    SettingsView view(s.controller(), ports, false);

    QStringList texts;
    // Text blocks, button labels and every widget's tooltip are gathered; empty tooltips cannot
    // match.
    for (const TextBlock *block : view.findChildren<TextBlock *>())
        texts << block->text();
    for (const QAbstractButton *button : view.findChildren<QAbstractButton *>())
        texts << button->text();
    for (const QWidget *widget : view.findChildren<QWidget *>())
        texts << widget->toolTip();
    // The callout's button, the legend and the closed-lid section are among them.
    EXPECT_TRUE(texts.contains(QStringLiteral("Open Power Settings")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Reading the tray icon")));
    EXPECT_TRUE(texts.contains(QStringLiteral("When they stop being true, tamb puts the computer to sleep.")));

    for (const QString &text : texts)
        EXPECT_FALSE(speaksOfAnotherPlatform(text.toStdString())) << text.toStdString();
}

} // namespace
} // namespace tamb
