/*
 * Tests the table of hold timeouts, with one mains and one battery picker per state, on a settings
 * rig. It shows the durations in force and heads the current power source brighter. It writes only
 * the chosen duration, and shows the file's value again after a failed save. Unusual values get an
 * entry of their own.
 */
#include "SettingsRig.h"
#include "ui/HoldTable.h"
#include "ui/TextBlock.h"
#include "ui/Theme.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamb {
namespace {

using test::SettingsRig;

// Every entry's text in the order the pop-up lists them, for comparing whole lists.
std::vector<std::string> entries(const QComboBox *box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i)
        out.push_back(box->itemText(i).toStdString());
    return out;
}

// The user picks an entry, as a click in the pop-up does.
void choose(QComboBox *box, const QString &label)
{
    const int index = box->findText(label);
    ASSERT_GE(index, 0) << label.toStdString();
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is raised by hand.
    Q_EMIT box->activated(index);
}

const std::vector<std::string> workingPresets{"30m", "1h", "2h", "4h", "8h", "12h"};

TEST(HoldTable, ShowsTheTimeoutsInForce)
{
    SettingsRig s;
    HoldTable table(s.controller());

    struct Shown {
        const char *title;
        const char *mains;
        const char *battery;
    };
    // The defaults: each row's mains and battery durations, six entries per picker, and the row's
    // title as accessible name.
    for (const Shown &row : {Shown{"Working", "4h", "1h"}, Shown{"Needs you", "30m", "10m"},
                             Shown{"Done or error", "5m", "2m"}, Shown{"Remote control", "1h", "20m"}}) {
        ASSERT_TRUE(table.picker(row.title, true)) << row.title;
        EXPECT_EQ(table.picker(row.title, true)->currentText().toStdString(), row.mains) << row.title;
        EXPECT_EQ(table.picker(row.title, false)->currentText().toStdString(), row.battery) << row.title;
        EXPECT_EQ(table.picker(row.title, true)->count(), 6) << row.title;
        EXPECT_EQ(table.picker(row.title, true)->accessibleName().toStdString(), row.title);
    }
    EXPECT_EQ(entries(table.picker("Working", true)), workingPresets);
    // Idle has no row, so both lookups return null.
    EXPECT_FALSE(table.picker("Idle", true));
    EXPECT_FALSE(table.picker("Idle", false));

    // 90 minutes on mains is offered in its sorted place; 150 s reads as its whole minutes.
    PolicyConfig config = PolicyConfig::defaults();
    config.ac.workingCap = 90 * 60;
    config.battery.finished = 150;
    s.writeTimeouts(config);
    // 90 × 60 = 5400 s is not a preset, so it is added between 1h and 2h, giving seven entries;
    // the battery picker keeps its six.
    EXPECT_EQ(entries(table.picker("Working", true)),
              (std::vector<std::string>{"30m", "1h", "1h 30m", "2h", "4h", "8h", "12h"}));
    EXPECT_EQ(table.picker("Working", true)->currentText(), QStringLiteral("1h 30m"));
    EXPECT_EQ(entries(table.picker("Working", false)), workingPresets);
    EXPECT_EQ(table.picker("Done or error", false)->currentText(), QStringLiteral("2m"));
    // 150 s shows as 2m, whole minutes, which is already an entry, so the count stays at six.
    EXPECT_EQ(table.picker("Done or error", false)->count(), 6);
}

TEST(HoldTable, TheCurrentPowerSourceHeadsBrighter)
{
    SettingsRig s;
    HoldTable table(s.controller());
    EXPECT_EQ(table.heading(true)->colour(), Theme::secondary());
    EXPECT_EQ(table.heading(false)->colour(), Theme::tertiary());

    // Switching the fake source to battery and notifying moves the brighter colour to the battery
    // heading.
    s.rig.powerSource->onAC = false;
    s.rig.powerSource->notify();
    ASSERT_FALSE(s.controller().onAC());
    EXPECT_EQ(table.heading(true)->colour(), Theme::tertiary());
    EXPECT_EQ(table.heading(false)->colour(), Theme::secondary());
    // The mains column keeps showing the mains value whichever source is current.
    EXPECT_EQ(table.picker("Working", true)->currentText(), QStringLiteral("4h"));
}

TEST(HoldTable, AChoiceWritesThatOneDuration)
{
    SettingsRig s;
    PolicyConfig config = PolicyConfig::defaults();
    config.ac.finished = 150; // a fraction of a minute elsewhere is written back as it is
    s.writeTimeouts(config);
    HoldTable table(s.controller());

    choose(table.picker("Needs you", false), QStringLiteral("2h"));
    PolicyConfig expected = config;
    // Only battery.blocked changes, to 2 × 3600 = 7200 s; the 150 s on ac.finished is saved
    // untouched.
    expected.battery.blocked = 7200;
    EXPECT_EQ(s.saved(), expected);
    EXPECT_EQ(s.controller().policy().config, expected);
    EXPECT_EQ(table.picker("Needs you", false)->currentText(), QStringLiteral("2h"));
    EXPECT_EQ(table.picker("Needs you", true)->currentText(), QStringLiteral("30m"));

    // Choosing the entry already in force writes nothing, not even the same text again.
    const size_t lines = s.controller().log().size();
    // With the file gone, any write would make it again, so its absence and an unchanged log show
    // nothing was written.
    QFile::remove(QString::fromStdString(s.rig.configPath()));
    choose(table.picker("Done or error", true), QStringLiteral("2m"));
    EXPECT_FALSE(test::fileExists(s.rig.configPath()));
    EXPECT_EQ(s.controller().log().size(), lines);

    // Another entry replaces the fraction with whole minutes.
    choose(table.picker("Done or error", true), QStringLiteral("5m"));
    // 5m is 5 × 60 = 300 s, replacing the 150.
    EXPECT_EQ(s.saved().ac.finished, 300);
}

TEST(HoldTable, AFailedSaveShowsTheFilesValueAgain)
{
    SettingsRig s;
    HoldTable table(s.controller());
    // The configuration directory cannot be made: the save fails and the reload keeps what was in force.
    QDir(QString::fromStdString(s.rig.path("config/tamb"))).removeRecursively();
    test::writeFile(s.rig.path("config/tamb"), "not a directory");

    choose(table.picker("Working", true), QStringLiteral("8h"));
    EXPECT_TRUE(s.rig.loggedPrefix("config save failed: "));
    EXPECT_EQ(s.controller().policy().config, PolicyConfig::defaults());
    EXPECT_EQ(table.picker("Working", true)->currentText(), QStringLiteral("4h"));
}

TEST(HoldTable, ExtremeValuesNeverBreakTheTable)
{
    SettingsRig s;
    PolicyConfig config = PolicyConfig::defaults();
    config.ac.workingCap = 1e300;
    config.battery.remote = -150;
    s.writeTimeouts(config);
    ASSERT_EQ(s.controller().policy().config, config);
    HoldTable table(s.controller());

    QComboBox *huge = table.picker("Working", true);
    // The huge value, labelled as maxHoldMinutes, sorts after the six presets, at index 6 of 7.
    EXPECT_EQ(huge->count(), 7);
    EXPECT_EQ(huge->currentIndex(), 6);
    EXPECT_EQ(huge->currentText(), optionLabel(maxHoldMinutes));
    QComboBox *negative = table.picker("Remote control", false);
    // −150 s reads as −2m and sorts before every preset, at index 0.
    EXPECT_EQ(negative->currentIndex(), 0);
    EXPECT_EQ(negative->currentText(), QStringLiteral("-2m"));

    // Choosing the huge entry again writes nothing; a preset replaces it.
    choose(huge, optionLabel(maxHoldMinutes));
    // No write happened, so the raw 1e300 stays in force rather than the value its label shows.
    EXPECT_EQ(s.controller().policy().config.ac.workingCap, 1e300);
    choose(huge, QStringLiteral("2h"));
    EXPECT_EQ(s.saved().ac.workingCap, 7200);
    EXPECT_EQ(s.saved().battery.remote, -150);
    // Once 2h replaces it, 2 × 3600 = 7200 s is saved, the untouched −150 stays, and the extra
    // entry is gone.
    EXPECT_EQ(entries(huge), workingPresets);
}

} // namespace
} // namespace tamb
