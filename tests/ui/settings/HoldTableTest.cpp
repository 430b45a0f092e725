#include "ui/settings/HoldTable.h"
#include "ui/Pixels.h"
#include "ui/look/Theme.h"
#include "ui/settings/SettingsRig.h"
#include "ui/settings/TextBlock.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamb {
namespace {

using test::SettingsRig;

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
    Q_EMIT box->activated(index);
}

// The user turns the wheel by one notch over the middle of `widget` (a negative angle scrolls
// down), delivered the way the window system delivers it: on to the parents while unaccepted.
void turnWheel(QWidget *widget, int angle)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(widget, &wheel);
}

// Lets every posted layout request and the combo boxes' own resizing timer run.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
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
    for (const Shown &row : {Shown{"Working", "4h", "1h"}, Shown{"Needs you", "30m", "10m"},
                             Shown{"Done or error", "5m", "2m"}, Shown{"Remote control", "1h", "20m"}}) {
        ASSERT_TRUE(table.picker(row.title, true)) << row.title;
        EXPECT_EQ(table.picker(row.title, true)->currentText().toStdString(), row.mains) << row.title;
        EXPECT_EQ(table.picker(row.title, false)->currentText().toStdString(), row.battery) << row.title;
        EXPECT_EQ(table.picker(row.title, true)->count(), 6) << row.title;
        EXPECT_EQ(table.picker(row.title, true)->accessibleName().toStdString(), row.title);
    }
    EXPECT_EQ(entries(table.picker("Working", true)), workingPresets);
    EXPECT_FALSE(table.picker("Idle", true));
    EXPECT_FALSE(table.picker("Idle", false));

    // 90 minutes on mains is offered in its sorted place; 150 s reads as its whole minutes.
    PolicyConfig config = PolicyConfig::defaults();
    config.ac.workingCap = 90 * 60;
    config.battery.finished = 150;
    s.writeTimeouts(config);
    EXPECT_EQ(entries(table.picker("Working", true)),
              (std::vector<std::string>{"30m", "1h", "1h 30m", "2h", "4h", "8h", "12h"}));
    EXPECT_EQ(table.picker("Working", true)->currentText(), QStringLiteral("1h 30m"));
    EXPECT_EQ(entries(table.picker("Working", false)), workingPresets);
    EXPECT_EQ(table.picker("Done or error", false)->currentText(), QStringLiteral("2m"));
    EXPECT_EQ(table.picker("Done or error", false)->count(), 6);
}

// A picker set to "∞" reads like one set to "4h", in the packaged family and in the desktop's
// usual one: the mark about as wide, as tall, as inked and as light.
TEST(HoldTable, TheEndlessEntryIsAsLegibleAsTheOthers)
{
    SettingsRig s;
    PolicyConfig config = PolicyConfig::defaults();
    config.ac.workingCap = 1e300;
    config.battery.workingCap = 4 * 3600;
    s.writeTimeouts(config);
    const QFont pinned = QGuiApplication::font();
    for (const char *family : {"Inter", "DejaVu Sans"}) {
        SCOPED_TRACE(family);
        QGuiApplication::setFont(QFont(QString::fromLatin1(family)));
        HoldTable table(s.controller());
        table.resize(table.sizeHint());
        settle();
        const auto label = [&](bool mains) {
            QComboBox *box = table.picker("Working", mains);
            QStyleOptionComboBox option;
            option.initFrom(box);
            const QRect field =
                box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            return test::lightInk(test::render(*box), field);
        };
        ASSERT_EQ(table.picker("Working", true)->currentText(), QStringLiteral("\u221e"));
        ASSERT_EQ(table.picker("Working", false)->currentText(), QStringLiteral("4h"));
        const test::LightInk endless = label(true);
        const test::LightInk hours = label(false);
        ASSERT_GT(hours.count, 0);
        EXPECT_GE(endless.bounds.width(), hours.bounds.width() * 0.8);
        EXPECT_GE(endless.bounds.height(), hours.bounds.height() * 0.8);
        EXPECT_GE(endless.count, hours.count * 0.8);
        EXPECT_GE(endless.peak, hours.peak - 10);

        // And so in the picker's menu, where neither entry is the one under the keyboard.
        QComboBox *box = table.picker("Working", true);
        box->showPopup();
        QAbstractItemView *list = box->view();
        ASSERT_TRUE(test::waitFor([&] { return list->isVisible(); }));
        list->setCurrentIndex(list->model()->index(0, 0));
        const QImage menu = list->viewport()->grab().toImage();
        const auto entry = [&](const QString &text) {
            const QRect row = list->visualRect(list->model()->index(box->findText(text), 0));
            const double ratio = menu.devicePixelRatio();
            return test::lightInk(menu, QRect(row.topLeft() * ratio, row.size() * ratio) & menu.rect());
        };
        const test::LightInk endlessEntry = entry(QStringLiteral("\u221e"));
        const test::LightInk hoursEntry = entry(QStringLiteral("4h"));
        box->hidePopup();
        ASSERT_GT(hoursEntry.count, 0);
        EXPECT_GE(endlessEntry.bounds.width(), hoursEntry.bounds.width() * 0.8);
        EXPECT_GE(endlessEntry.bounds.height(), hoursEntry.bounds.height() * 0.8);
        EXPECT_GE(endlessEntry.count, hoursEntry.count * 0.8);
        EXPECT_GE(endlessEntry.peak, hoursEntry.peak - 10);
    }
    QGuiApplication::setFont(pinned);
}

TEST(HoldTable, TheCurrentPowerSourceHeadsBrighter)
{
    SettingsRig s;
    HoldTable table(s.controller());
    EXPECT_EQ(table.heading(true)->colour(), Theme::secondary());
    EXPECT_EQ(table.heading(false)->colour(), Theme::tertiary());

    s.rig.powerSource->onAC = false;
    s.rig.powerSource->notify();
    ASSERT_FALSE(s.controller().onAC());
    EXPECT_EQ(table.heading(true)->colour(), Theme::tertiary());
    EXPECT_EQ(table.heading(false)->colour(), Theme::secondary());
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
    expected.battery.blocked = 7200;
    EXPECT_EQ(s.saved(), expected);
    EXPECT_EQ(s.controller().policy().config, expected);
    EXPECT_EQ(table.picker("Needs you", false)->currentText(), QStringLiteral("2h"));
    EXPECT_EQ(table.picker("Needs you", true)->currentText(), QStringLiteral("30m"));

    // Choosing the entry already in force writes nothing, not even the same text again.
    const size_t lines = s.controller().log().size();
    QFile::remove(QString::fromStdString(s.rig.configPath()));
    choose(table.picker("Done or error", true), QStringLiteral("2m"));
    EXPECT_FALSE(test::fileExists(s.rig.configPath()));
    EXPECT_EQ(s.controller().log().size(), lines);

    // Another entry replaces the fraction with whole minutes.
    choose(table.picker("Done or error", true), QStringLiteral("5m"));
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
    // Below every preset: the file cannot give a negative one.
    config.battery.remote = 150;
    s.writeTimeouts(config);
    ASSERT_EQ(s.controller().policy().config, config);
    HoldTable table(s.controller());

    QComboBox *huge = table.picker("Working", true);
    EXPECT_EQ(huge->count(), 7);
    EXPECT_EQ(huge->currentIndex(), 6);
    EXPECT_EQ(huge->currentText(), optionLabel(maxHoldMinutes));
    QComboBox *small = table.picker("Remote control", false);
    EXPECT_EQ(small->currentIndex(), 0);
    EXPECT_EQ(small->currentText(), QStringLiteral("2m"));

    // Choosing the huge entry again writes nothing; a preset replaces it.
    choose(huge, optionLabel(maxHoldMinutes));
    EXPECT_EQ(s.controller().policy().config.ac.workingCap, 1e300);
    choose(huge, QStringLiteral("2h"));
    EXPECT_EQ(s.saved().ac.workingCap, 7200);
    EXPECT_EQ(s.saved().battery.remote, 150);
    EXPECT_EQ(entries(huge), workingPresets);
}

TEST(HoldTable, LongAndSubMinuteHoldsReadSensiblyInsideTheirColumns)
{
    SettingsRig s;
    PolicyConfig config = PolicyConfig::defaults();
    config.ac.workingCap = 99999 * 60;
    config.battery.blocked = (8760.0 * 60 - 1) * 60; // a minute short of a year: the widest below "∞"
    config.battery.finished = 30;
    s.writeTimeouts(config);
    auto view = s.view();
    auto *table = view->findChild<HoldTable *>();
    settle();

    EXPECT_EQ(table->picker("Working", true)->currentText(), QStringLiteral("69d 10h"));
    EXPECT_EQ(table->picker("Needs you", false)->currentText(), QStringLiteral("364d 23h"));
    QComboBox *finished = table->picker("Done or error", false);
    EXPECT_EQ(finished->currentText(), QStringLiteral("30s"));
    EXPECT_EQ(entries(finished), (std::vector<std::string>{"30s", "1m", "2m", "5m", "10m", "15m", "30m"}));
    for (const HoldRow &row : holdRows()) {
        for (const bool mains : {true, false}) {
            if (const QComboBox *picker = table->picker(QString::fromStdString(row.title), mains)) {
                EXPECT_EQ(picker->parentWidget()->width(), HoldTable::columnWidth) << row.title << mains;
            }
        }
    }

    // Its own entry again writes nothing; a preset replaces it with whole minutes.
    choose(finished, QStringLiteral("30s"));
    EXPECT_EQ(s.saved().battery.finished, 30);
    choose(finished, QStringLiteral("1m"));
    EXPECT_EQ(s.saved().battery.finished, 60);
}

TEST(HoldTable, OnlyAChoiceFromTheMenuChangesAValue)
{
    SettingsRig s;
    auto view = s.view(true);
    const std::string file = test::readFile(s.rig.configPath());
    auto *scroll = view->findChild<QScrollArea *>();
    QComboBox *remote = view->findChild<HoldTable *>()->picker("Remote control", true);
    QSignalSpy chosen(remote, &QComboBox::activated);
    auto unchanged = [&](const char *after) {
        EXPECT_EQ(remote->currentText(), QStringLiteral("1h")) << after;
        EXPECT_EQ(test::readFile(s.rig.configPath()), file) << after;
        EXPECT_EQ(chosen.count(), 0) << after;
        EXPECT_FALSE(remote->view()->isVisible()) << after;
    };

    // The wheel over a picker scrolls the window and leaves the value alone, either way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 0);
    turnWheel(remote, -120);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    unchanged("the wheel down");
    turnWheel(remote, 120);
    turnWheel(remote, 120);
    unchanged("the wheel up");

    // With keyboard focus, the keys that step a combo box through its entries do nothing either.
    remote->setFocus();
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,
                              Qt::Key_2, Qt::Key_H}) {
        QTest::keyClick(remote, key);
        unchanged(QKeySequence(key).toString().toUtf8().constData());
    }

    // Alt+Down opens the menu, Escape closes it choosing nothing; Space opens it, and a choice there
    // saves the entry.
    QTest::keyClick(remote, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(remote->view()->isVisible());
    QTest::keyClick(remote->view(), Qt::Key_Escape);
    unchanged("Escape in the menu");
    QTest::keyClick(remote, Qt::Key_Space);
    ASSERT_TRUE(remote->view()->isVisible());
    QTest::keyClick(remote->view(), Qt::Key_Down);
    QTest::keyClick(remote->view(), Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_FALSE(remote->view()->isVisible());
    EXPECT_EQ(s.saved().ac.remote, 2 * 3600);
    EXPECT_EQ(remote->currentText(), QStringLiteral("2h"));
}

TEST(HoldTable, TheMenuIsDarkLikeTheWindow)
{
    SettingsRig s;
    auto view = s.view(false);
    QComboBox *working = view->findChild<HoldTable *>()->picker("Working", true);
    working->showPopup();
    QWidget *menu = working->view()->parentWidget();
    ASSERT_TRUE(menu->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const QImage image = test::renderImage(*menu);
    // Every entry, the one in force among them, on a dark ground in the Theme's grey highlight:
    // nothing light, nothing coloured.
    int light = 0;
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 255)
                continue;
            light += pixel.lightnessF() > 0.5 ? 1 : 0;
            coloured += pixel.hsvSaturationF() > 0.25 ? 1 : 0;
        }
    }
    EXPECT_EQ(coloured, 0);
    EXPECT_LT(light, image.width() * image.height() / 10); // the entries' text only
    const QColor ground = image.pixelColor(image.width() - 8, image.height() / 2);
    EXPECT_LT(ground.lightnessF(), 0.3) << ground.name().toStdString();

    // The window with its menu open, for a look.
    QImage open = test::renderImage(*view);
    {
        QPainter painter(&open);
        painter.drawImage(QPointF(view->mapFromGlobal(menu->mapToGlobal(QPoint()))), image);
    }
    EXPECT_TRUE(test::saveUiImage(open, QStringLiteral("settings-picker-menu.png")));
    working->hidePopup();
}

class HoldTableWidths : public testing::TestWithParam<bool> {};

// In the settings window (scrolling) and in the full-height preview.
TEST_P(HoldTableWidths, PickersAlwaysHaveTheirNaturalWidth)
{
    SettingsRig s;
    auto view = s.view(GetParam());
    auto *table = view->findChild<HoldTable *>();
    auto natural = [&](const char *after) {
        settle();
        for (const HoldRow &row : holdRows()) {
            for (const bool mains : {true, false}) {
                const QComboBox *picker = table->picker(QString::fromStdString(row.title), mains);
                if (!picker)
                    continue;
                const std::string name = row.title + (mains ? " mains " : " battery ") + after;
                EXPECT_EQ(picker->width(), picker->sizeHint().width()) << name;
                // Wholly inside what holds it: nothing clipped, on the table.
                for (const QWidget *inner = picker; inner != table; inner = inner->parentWidget()) {
                    EXPECT_TRUE(QRect(QPoint(), inner->parentWidget()->size()).contains(inner->geometry()))
                        << name << " in " << inner->parentWidget()->metaObject()->className();
                }
                EXPECT_LE(table->mapTo(view.get(), QPoint(table->width(), 0)).x(), SettingsView::windowWidth - 28);
            }
        }
        // The texts beside narrower or wider columns take the lines they need.
        for (const TextBlock *text : table->findChildren<TextBlock *>())
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString() << after;
    };
    natural("at first");

    PolicyConfig config = PolicyConfig::defaults();
    config.ac.workingCap = 90 * 60;                  // "1h 30m" among the entries
    config.battery.blocked = (8760.0 * 60 - 1) * 60; // a minute short of a year
    config.ac.remote = 1e7 * 60;                     // beyond a year
    config.battery.remote = -1e300;
    s.writeTimeouts(config);
    natural("with long entries");
    if (!GetParam()) {
        EXPECT_TRUE(test::saveUiImage(test::renderImage(*view), QStringLiteral("settings-long-entries.png")));
    }

    // Chosen in the menu, as the user does.
    QComboBox *working = table->picker("Working", true);
    working->showPopup();
    working->view()->setCurrentIndex(working->model()->index(working->findText(QStringLiteral("2h")), 0));
    QTest::keyClick(working->view(), Qt::Key_Return);
    ASSERT_EQ(s.saved().ac.workingCap, 2 * 3600);
    natural("after a choice");

    view->restoreDefaultsButton()->click();
    ASSERT_EQ(s.controller().policy().config, PolicyConfig::defaults());
    natural("after Restore Defaults");
}

INSTANTIATE_TEST_SUITE_P(Forms, HoldTableWidths, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "scrolling" : "full"; });

} // namespace
} // namespace tamb
