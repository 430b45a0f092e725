/*
 * Drives a real SettingsView built on a SettingsRig, clicking and keying its controls and
 * rendering it to pixels, then checks what reaches the controller, the timeouts file, the fake
 * opener, launcher and login item, and the log. Setup and removal of the lid rule and
 * sleep-setting reads finish later, so tests poll with waitFor before checking. The AppWindow
 * tests run the window-geometry helpers windowPosition, windowSize, openingScreen and usableArea
 * through tables of screens, and the Preview tests check that runPreview writes images without
 * starting the engine.
 */
#include "fakes/FakeLoginItem.h"
#include "ui/Pixels.h"
#include "ui/look/Theme.h"
#include "ui/settings/AppWindow.h"
#include "ui/settings/HoldTable.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/SettingsRig.h"
#include "ui/settings/TextBlock.h"
#include "ui/tools/Preview.h"
#include "ui/widgets/FocusRing.h"
#include "ui/widgets/InkSwitch.h"
#include "ui/widgets/LinkButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tamb {
namespace {

using test::SettingsRig;
using test::waitFor;

TEST(SettingsView, RestoreDefaultsFollowsThePolicy)
{
    SettingsRig s;
    auto view = s.view();
    QPushButton *restore = view->restoreDefaultsButton();
    // With the defaults in force there is nothing to restore.
    EXPECT_FALSE(restore->isEnabled());

    // Half a second more: the table shows the same whole minutes, the button still sees it.
    PolicyConfig config = PolicyConfig::defaults();
    config.battery.remote += 0.5;
    // writeTimeouts rewrites the file and then reloads it into the controller, which is how the
    // view learns of the change.
    s.writeTimeouts(config);
    EXPECT_TRUE(restore->isEnabled());

    // The click writes the defaults to the file. saved() parses the file afresh, so this checks
    // what is on disk, not what the view holds.
    restore->click();
    EXPECT_EQ(s.saved(), PolicyConfig::defaults());
    EXPECT_FALSE(restore->isEnabled());
}

TEST(SettingsView, OpenHandsTheTimeoutsFileToTheDesktop)
{
    SettingsRig s;
    auto view = s.view();
    view->openButton()->click();
    ASSERT_EQ(s.opener.opened.size(), 1u);
    // The opener receives the timeouts file as a local-file URL and is not asked to open any other
    // path.
    EXPECT_EQ(s.opener.opened[0], QUrl::fromLocalFile(QString::fromStdString(s.rig.configPath())));
}

TEST(SettingsView, ClosedLidSetupThatSucceeds)
{
    SettingsRig s;
    // Without this, the fake pkexec would not create the sudoers rule, and lidInstalled would stay
    // false after setup.
    s.promptRunsTheScript();
    auto view = s.view();
    QPushButton *setUp = view->setUpButton();
    EXPECT_TRUE(setUp->isVisibleTo(view.get()));
    EXPECT_FALSE(view->lidSwitch()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->removeButton()->isVisibleTo(view.get()));
    EXPECT_EQ(setUp->text(), QStringLiteral("Set Up\u2026"));

    // Setup runs asynchronously, so the checks below see the in-progress state before any result.
    setUp->click();
    // At once: a disabled "Waiting…", and a second click starts nothing.
    EXPECT_EQ(setUp->text(), QStringLiteral("Waiting\u2026"));
    EXPECT_FALSE(setUp->isEnabled());
    EXPECT_TRUE(view->installing());

    // ASSERT, because every later check needs setup to have finished.
    ASSERT_TRUE(waitFor([&] { return !view->installing(); }));
    EXPECT_TRUE(s.controller().lidInstalled());
    EXPECT_FALSE(setUp->isVisibleTo(view.get()));
    EXPECT_TRUE(view->lidSwitch()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->lidSwitch()->isChecked());
    EXPECT_TRUE(view->removeButton()->isVisibleTo(view.get()));
    // The footnote drops the backticks of the rule's text.
    EXPECT_EQ(view->lidFootnote()->text().toStdString(),
              "Setup added one admin rule that allows only systemctl mask --runtime of the sleep targets.");
    // The disabled Waiting state kept the prompt from running twice.
    EXPECT_EQ(s.rig.tools.calls("pkexec").size(), 1u);

    // The switch sets the mode; the mode set elsewhere shows on the switch.
    view->lidSwitch()->click();
    EXPECT_FALSE(s.controller().lidModeEnabled());
    s.controller().setLidModeEnabled(true);
    EXPECT_TRUE(view->lidSwitch()->isChecked());
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Keys go to whichever widget holds focus, so each press follows real Tab traversal.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

TEST(SettingsView, TabAndShiftTabReachEveryControlInReadingOrder)
{
    SettingsRig s;
    s.promptRunsTheScript();
    auto view = s.view();
    view->activateWindow();
    // Focus and key events only take effect in the active window.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == view.get(); }));
    auto *table = view->findChild<HoldTable *>();
    auto *ring = view->findChild<FocusRing *>();
    ASSERT_TRUE(ring);

    // Starts on the chain's first control and presses Tab chain.size() times, wrapping back to the
    // first, then Shift+Tab as many times. The expected index forward is step % size, and backward
    // it is (size - step) % size. With 11 controls, back step 1 expects index 10 and step 11
    // expects index 0.
    auto walk = [&](const std::vector<QWidget *> &chain, const char *state) {
        chain.front()->setFocus(Qt::TabFocusReason);
        for (int backwards = 0; backwards < 2; ++backwards) {
            for (std::size_t step = 1; step <= chain.size(); ++step) {
                press(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
                const std::size_t at = backwards ? (chain.size() - step) % chain.size() : step % chain.size();
                QWidget *focused = QApplication::focusWidget();
                ASSERT_EQ(focused, chain[at]) << state << " step " << step << (backwards ? " back" : "") << " on "
                                              << (focused ? focused->metaObject()->className() : "none");
                // The keyboard's place shows: the style's ring on a standard control, ours on the others.
                if (qobject_cast<LinkButton *>(focused) || qobject_cast<InkSwitch *>(focused)) {
                    // LinkButton and InkSwitch get the custom FocusRing, which must target the
                    // control and enclose its rectangle mapped into the ring's parent.
                    EXPECT_EQ(ring->target(), focused) << state << " step " << step;
                    EXPECT_TRUE(ring->geometry().contains(
                        QRect(focused->mapTo(ring->parentWidget(), QPoint()), focused->size())));
                } else {
                    EXPECT_EQ(ring->target(), nullptr) << state << " step " << step;
                }
            }
        }
    };

    // Gathered row by row, mains before battery, which is the reading order Tab must follow. A row
    // without a picker adds nothing.
    std::vector<QWidget *> pickers;
    for (const HoldRow &row : holdRows()) {
        for (const bool mains : {true, false}) {
            if (QComboBox *picker = table->picker(QString::fromStdString(row.title), mains))
                pickers.push_back(picker);
        }
    }
    ASSERT_EQ(pickers.size(), 8u);
    // "Restore Defaults" is disabled with the defaults in force, so Tab passes it by.
    std::vector<QWidget *> chain = pickers;
    // Before setup only Set Up stands for the lid section, and the switch and Remove are hidden,
    // so they are not reached.
    chain.insert(chain.end(), {view->openButton(), view->setUpButton(), view->launchAtLoginSwitch()});
    walk(chain, "before setup");

    view->setUpButton()->click();
    ASSERT_TRUE(waitFor([&] { return !view->installing(); }));
    ASSERT_TRUE(s.controller().lidInstalled());
    PolicyConfig config = PolicyConfig::defaults();
    // A non-default value enables Restore Defaults, so the second walk must stop on it too.
    config.ac.blocked = 3600;
    s.writeTimeouts(config);
    chain = pickers;
    chain.insert(chain.end(),
                 {view->openButton(), view->restoreDefaultsButton(), view->lidSwitch(), view->removeButton(),
                  view->launchAtLoginSwitch()});
    walk(chain, "after setup");
}

TEST(SettingsView, ReturnAndSpacePressWhatTheKeyboardIsOn)
{
    SettingsRig s;
    auto view = s.view();
    view->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == view.get(); }));
    QAbstractButton *launch = view->launchAtLoginSwitch();
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space), int(Qt::Key_Enter)}) {
        // The opener keeps every earlier call, so the check compares against the count before this
        // key.
        const std::size_t opened = s.opener.opened.size();
        view->openButton()->setFocus(Qt::TabFocusReason);
        press(key);
        EXPECT_EQ(s.opener.opened.size(), opened + 1) << key;

        const bool wasOn = launch->isChecked();
        launch->setFocus(Qt::TabFocusReason);
        press(key);
        EXPECT_NE(launch->isChecked(), wasOn) << key;
        // The autostart entry exists exactly when the switch has just turned on.
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(s.autostartEntry())), !wasOn) << key;

        PolicyConfig config = PolicyConfig::defaults();
        // Makes the file differ from the defaults in every round, so each restore has an effect to
        // check.
        config.battery.remote = 3600;
        s.writeTimeouts(config);
        view->restoreDefaultsButton()->setFocus(Qt::TabFocusReason);
        press(key);
        EXPECT_EQ(s.saved(), PolicyConfig::defaults()) << key;

        QComboBox *picker = view->findChild<HoldTable *>()->picker("Working", true);
        picker->setFocus(Qt::TabFocusReason);
        press(key);
        // The key opens the picker's popup. It is hidden again so the next round starts closed.
        EXPECT_TRUE(picker->view()->isVisible()) << key;
        picker->hidePopup();
    }
    view->setUpButton()->setFocus(Qt::TabFocusReason);
    // No prompt script is set here. The test only checks that Return starts setup, then waits for
    // it to end.
    press(Qt::Key_Return);
    EXPECT_TRUE(view->installing());
    EXPECT_TRUE(waitFor([&] { return !view->installing(); }));
}

// A held Return presses once, as a held Space does: its repeats open no second file manager and
// flip no switch back.
TEST(SettingsView, AHeldReturnPressesOnce)
{
    SettingsRig s;
    auto view = s.view();
    view->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == view.get(); }));
    // Sends one press and three autorepeat presses (the QKeyEvent autorepeat argument), then a
    // single release.
    auto hold = [](QWidget *control) {
        control->setFocus(Qt::TabFocusReason);
        for (const bool repeat : {false, true, true, true}) {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), repeat);
            QApplication::sendEvent(control, &event);
        }
        QTest::keyRelease(control, Qt::Key_Return);
    };
    hold(view->openButton());
    EXPECT_EQ(s.opener.opened.size(), 1u);
    const bool wasOn = view->launchAtLoginSwitch()->isChecked();
    hold(view->launchAtLoginSwitch());
    // Only one flip: a second flip from the repeats would bring the switch back to wasOn.
    EXPECT_NE(view->launchAtLoginSwitch()->isChecked(), wasOn);
}

TEST(SettingsView, TheKeyboardsPlaceStandsOutThreeToOne)
{
    SettingsRig s;
    PolicyConfig config = PolicyConfig::defaults();
    // A disabled button cannot take focus, so Restore Defaults must be enabled to be measured.
    config.ac.blocked = 3600; // "Restore Defaults" enabled
    s.writeTimeouts(config);
    // The full-height form needs no scroll area, so every measured control is drawn in place.
    auto view = s.view(false);
    view->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == view.get(); }));
    const QColor ground = Theme::panelBackground();
    for (QWidget *control : std::initializer_list<QWidget *>{view->findChild<HoldTable *>()->picker("Working", true),
                                                             view->openButton(), view->restoreDefaultsButton(),
                                                             view->setUpButton(), view->launchAtLoginSwitch()}) {
        const QString name = control->accessibleName() + control->metaObject()->className();
        // What the focus adds around the control, 4 px beyond it on every side.
        const QRect around = QRect(control->mapTo(view.get(), QPoint()), control->size()).adjusted(-4, -4, 4, 4);
        // From the control before it with Tab, as the user comes.
        control->setFocus(Qt::OtherFocusReason);
        // Shift+Tab moves focus away, giving the unfocused picture. Tab then returns focus with
        // TabFocusReason, as a user arriving by keyboard would.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        const QImage before = test::render(*view).copy(around);
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), control) << name.toStdString();
        const QImage after = test::render(*view).copy(around);
        // Only pixels that changed with focus count. There must be more than 20 of them, and the
        // strongest must reach a contrast of at least 3.0 against the panel background.
        double strongest = 0;
        int changed = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (after.pixel(x, y) == before.pixel(x, y))
                    continue;
                ++changed;
                strongest = std::max(strongest, test::contrast(after.pixelColor(x, y), ground));
            }
        }
        EXPECT_GT(changed, 20) << name.toStdString();
        EXPECT_GE(strongest, 3.0) << name.toStdString();
        if (control == view->openButton()) {
            // The saved crop widens the focus area by 40 px on the left, 20 above and below and 80
            // on the right.
            EXPECT_TRUE(test::saveUiImage(test::render(*view).copy(around.adjusted(-40, -20, 80, 20)),
                                          QStringLiteral("settings-focus-open.png")));
        }
    }
}

struct FailedSetup {
    const char *name;
    // The exit status the fake pkexec returns.
    int promptStatus;
};

class SettingsViewFailedSetup : public testing::TestWithParam<FailedSetup> {};

TEST_P(SettingsViewFailedSetup, BringsSetUpBack)
{
    SettingsRig s;
    // The fake prompt only exits with the status, creating no rule, so setup fails.
    s.rig.tools.add("pkexec", GetParam().promptStatus);
    auto view = s.view();
    view->setUpButton()->click();
    EXPECT_EQ(view->setUpButton()->text(), QStringLiteral("Waiting\u2026"));
    ASSERT_TRUE(waitFor([&] { return !view->installing(); }));
    EXPECT_TRUE(s.rig.logged("lid: install failed or cancelled"));
    EXPECT_EQ(view->setUpButton()->text(), QStringLiteral("Set Up\u2026"));
    EXPECT_TRUE(view->setUpButton()->isEnabled());
    EXPECT_FALSE(view->lidSwitch()->isVisibleTo(view.get()));
    EXPECT_EQ(view->lidFootnote()->text().toStdString(),
              "Setup adds one admin rule that allows only systemctl mask --runtime of the sleep targets, and "
              "asks for your password.");
}

// Both statuses are non-zero, and each must bring the first state back.
INSTANTIATE_TEST_SUITE_P(Prompts, SettingsViewFailedSetup,
                         testing::Values(FailedSetup{"failed", 1}, FailedSetup{"cancelled", 126}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SettingsView, RemovalReturnsToTheFirstState)
{
    SettingsRig s;
    // The rule exists before the view is built, and the fake prompt's script deletes it.
    // evaluate() makes the controller see the rule, so the view opens in the installed state.
    s.rig.installRule();
    s.rig.tools.addScript("pkexec", "rm -f '" + s.rig.sudoersPath() + "'");
    s.controller().evaluate();
    ASSERT_TRUE(s.controller().lidInstalled());
    auto view = s.view();
    ASSERT_TRUE(view->removeButton()->isVisibleTo(view.get()));

    view->removeButton()->click();
    // Removal ends asynchronously, so the test waits on the controller before looking at the view.
    ASSERT_TRUE(waitFor([&] { return !s.controller().lidInstalled(); }));
    EXPECT_TRUE(view->setUpButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->setUpButton()->text(), QStringLiteral("Set Up\u2026"));
    EXPECT_FALSE(view->removeButton()->isVisibleTo(view.get()));
}

TEST(SettingsView, FootnoteShowsCodeWithoutBackticks)
{
    const QString text =
        QStringLiteral("Setup adds one admin rule that allows only `pmset disablesleep`, and asks for your password.");
    // Footnote strips the backticks and reports each code span. Paragraph, below, keeps the text
    // as given and reports no spans.
    Footnote footnote(text);
    EXPECT_EQ(
        footnote.text(),
        QStringLiteral("Setup adds one admin rule that allows only pmset disablesleep, and asks for your password."));
    EXPECT_EQ(footnote.codeRuns(), QStringList{QStringLiteral("pmset disablesleep")});

    Paragraph paragraph(text);
    EXPECT_EQ(paragraph.text(), text);
    EXPECT_TRUE(paragraph.codeRuns().isEmpty());
}

TEST(SettingsView, LongTextsWrapInFull)
{
    Paragraph paragraph(
        QStringLiteral("With the lid closed and no display on, the system sleeps right away, even mid-task."));
    const int oneLine = paragraph.heightForWidth(10000);
    // The measured line height serves as the unit: at 120 px the text must take more than three
    // lines.
    EXPECT_GT(paragraph.heightForWidth(120), 3 * oneLine);
}

TEST(SettingsView, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    SettingsRig s;
    auto view = s.view();
    QAbstractButton *toggle = view->launchAtLoginSwitch();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Launch at login"));

    toggle->click();
    // The switch registers through XdgAutostartLoginItem, which writes the desktop entry at the
    // rig's autostartEntry path.
    EXPECT_TRUE(test::fileExists(s.autostartEntry()));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(view->launchAtLogin());

    // A new view reads the registration afresh.
    EXPECT_TRUE(s.view()->launchAtLoginSwitch()->isChecked());

    toggle->click();
    EXPECT_FALSE(test::fileExists(s.autostartEntry()));
    EXPECT_FALSE(toggle->isChecked());
    // Neither change logged a failure.
    EXPECT_FALSE(s.rig.loggedPrefix("launch at login failed: "));
}

TEST(SettingsView, ARefusedLaunchAtLoginLogsOnceAndStaysOff)
{
    SettingsRig s;
    // A plain file where the autostart directory should be.
    QDir().mkpath(QString::fromStdString(s.rig.path("config")));
    // A plain file sits where the autostart directory belongs, so writing the entry fails.
    test::writeFile(s.rig.path("config/autostart"), "not a directory");
    auto view = s.view();

    view->launchAtLoginSwitch()->click();
    EXPECT_FALSE(view->launchAtLoginSwitch()->isChecked());
    EXPECT_FALSE(view->launchAtLogin());
    size_t failures = 0;
    for (const std::string &message : s.rig.messages())
        failures += message.rfind("launch at login failed: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(failures, 1u);
}

TEST(SettingsView, LaunchAtLoginFailuresEitherWayLogTheErrorAndShowTheRegistration)
{
    SettingsRig s;
    FakeLoginItem item;
    // A FakeLoginItem in place of the rig's autostart item lets the test make register and
    // unregister fail on demand.
    SettingsView view(s.controller(), SettingsPorts{item, s.opener, s.launcher, {}}, true);
    QAbstractButton *toggle = view.launchAtLoginSwitch();

    item.error = "not allowed";
    toggle->click();
    EXPECT_EQ(s.rig.messages().back(), "launch at login failed: not allowed");
    EXPECT_FALSE(toggle->isChecked());

    item.error.clear();
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());

    // Unregistering that fails leaves it registered, and the switch says so.
    item.error = "busy";
    toggle->click();
    EXPECT_EQ(s.rig.messages().back(), "launch at login failed: busy");
    EXPECT_TRUE(toggle->isChecked());
    // Each request is recorded as true for register and false for unregister, failed ones
    // included. Here that is a failed register, a good one and a failed unregister.
    EXPECT_EQ(item.requests, (std::vector<bool>{true, true, false}));
}

TEST(SettingsView, NeverSleepWarningFollowsTheController)
{
    // Where the system's idle-sleep setting is unknown, the warning does not show.
    {
        SettingsRig s;
        auto view = s.view();
        EXPECT_FALSE(view->callout()->isVisibleTo(view.get()));
    }
    // On Linux the desktop's setting for the power source in use tells.
    {
        SettingsRig s;
        // The fake reports never-sleep on mains only. The read happens asynchronously, hence the
        // wait on the controller.
        s.rig.idleSleep->onAC = IdleSleep::never;
        s.controller().refreshSleepSettings();
        ASSERT_TRUE(waitFor([&] { return s.controller().systemNeverSleeps(); }));
        auto view = s.view(false);
        EXPECT_TRUE(view->callout()->isVisibleTo(view.get()));
    }
    // Where the settings text tells a sleep timer (the other command profile), it decides.
    SettingsRig s(" sleep                0", test::ControllerRig::Commands::mac);
    s.controller().refreshSleepSettings();
    ASSERT_TRUE(waitFor([&] { return s.controller().systemNeverSleeps(); }));
    auto view = s.view(false);
    EXPECT_TRUE(view->callout()->isVisibleTo(view.get()));
    EXPECT_EQ(view->callout()->title().toStdString(), "The system is set never to sleep on power adapter");

    s.rig.powerSource->onAC = false;
    // The power-source change reaches the callout at once, with no wait, and switches its title to
    // battery.
    s.rig.powerSource->notify();
    EXPECT_EQ(view->callout()->title().toStdString(), "The system is set never to sleep on battery");
    EXPECT_EQ(view->callout()->text().toStdString(),
              "So an idle computer stays awake whatever tamb does. To let it sleep when agents are done, turn off "
              "\"Prevent automatic sleeping\" in the desktop's power settings.");
}

TEST(SettingsView, TwoFormsBothDark)
{
    SettingsRig s;
    auto scrolling = s.view(true);
    // The scrolling form has a fixed 600 × 740 size. The full form keeps the width, grows taller
    // and has no scroll area.
    EXPECT_EQ(scrolling->size(), QSize(600, 740));
    EXPECT_TRUE(scrolling->findChild<QScrollArea *>());

    auto full = s.view(false);
    EXPECT_EQ(full->width(), 600);
    EXPECT_GT(full->height(), 740);
    EXPECT_FALSE(full->findChild<QScrollArea *>());

    const QImage image = test::renderImage(*full);
    // A pixel near the corner shows the form's dark background.
    EXPECT_LT(image.pixelColor(4, 4).lightnessF(), 0.2);
    EXPECT_TRUE(test::saveUiImage(test::renderImage(*scrolling), QStringLiteral("settings-scrolling.png")));
    EXPECT_TRUE(test::saveUiImage(image, QStringLiteral("settings-full.png")));

    // Every text of the full form has the lines it needs: none is squeezed or cut.
    for (const TextBlock *text : full->findChildren<TextBlock *>()) {
        if (text->isVisibleTo(full.get())) {
            // A text shorter than its own heightForWidth at its width would be cut or squeezed.
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        }
    }
}

TEST(SettingsView, TheFullFormSettlesOnceShown)
{
    // Counts the layout requests that still reach the view after it has laid itself out: a view
    // that answers each request with a new one keeps a core busy while it is open.
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::LayoutRequest)
                ++count;
            return false;
        }
    };
    SettingsRig s;
    auto full = s.view(false);
    LayoutRequests requests;
    full->installEventFilter(&requests);
    full->show();
    // Forty rounds let the view lay itself out. Forty more must add no request, or the view keeps
    // asking for layout.
    for (int i = 0; i < 40; ++i)
        QCoreApplication::processEvents();
    const int settled = requests.count;
    for (int i = 0; i < 40; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, settled);
}

TEST(SettingsView, ImageWithTheWarningAndTheSetupInstalled)
{
    SettingsRig s(" sleep                0", test::ControllerRig::Commands::mac);
    s.rig.installRule();
    s.controller().refreshSleepSettings();
    ASSERT_TRUE(waitFor([&] { return s.controller().systemNeverSleeps(); }));
    s.controller().evaluate();
    s.controller().setLidModeEnabled(true);
    SettingsView view(s.controller(),
                      SettingsPorts{s.loginItem, s.opener, s.launcher, {"xfce4-power-manager-settings"}}, false);
    view.show();
    const QImage image = test::renderImage(view);
    EXPECT_TRUE(test::saveUiImage(image, QStringLiteral("settings-warning-installed.png")));
    EXPECT_TRUE(view.callout()->isVisibleTo(&view));
    EXPECT_TRUE(view.lidSwitch()->isChecked());
    EXPECT_EQ(static_cast<InkSwitch *>(view.lidSwitch())->position(), 1.0); // drawn on, too
    auto *power = view.callout()->findChild<QAbstractButton *>();
    ASSERT_TRUE(power);
    EXPECT_EQ(power->text(), QStringLiteral("Open Power Settings"));
    power->click();
    // The launcher received the command passed in the ports, as given.
    EXPECT_EQ(s.launcher.launched, std::vector<QStringList>{{"xfce4-power-manager-settings"}});
}

TEST(AppWindow, BuildsAFreshWindowAfterEachClose)
{
    int built = 0;
    // The factory builds new content each time a window is made. Before the first show there is no
    // window.
    AppWindow window(QStringLiteral("tamb Settings"), [&] {
        ++built;
        auto *content = new QWidget;
        content->setFixedSize(200, 100);
        return content;
    });
    EXPECT_FALSE(window.window());

    window.show();
    ASSERT_TRUE(window.window());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(window.window()->windowTitle(), QStringLiteral("tamb Settings"));
    EXPECT_EQ(window.window()->size(), QSize(200, 100));
    // Equal minimum and maximum sizes fix the window's size.
    EXPECT_EQ(window.window()->minimumSize(), window.window()->maximumSize()); // not resizable
    EXPECT_FALSE(window.window()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window.window()->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The application keeps running when this window closes.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());

    window.show(); // already open: the same window
    EXPECT_EQ(built, 1);

    window.window()->close();
    // The window goes away after the event loop runs, so the test waits before showing again.
    EXPECT_TRUE(waitFor([&] { return window.window() == nullptr; }));
    window.show();
    EXPECT_EQ(built, 2);
    EXPECT_TRUE(window.window());
}

TEST(AppWindow, ShowingAMinimisedWindowAgainRestoresAndActivatesIt)
{
    AppWindow window(QStringLiteral("tamb Settings"), [] {
        auto *content = new QWidget;
        content->setFixedSize(200, 100);
        return content;
    });
    window.show();
    QWidget *shown = window.window();
    ASSERT_TRUE(shown);
    // Showing a minimised window again must restore and activate the same window, not build a new
    // one.
    shown->showMinimized();
    ASSERT_TRUE(shown->windowState() & Qt::WindowMinimized);

    window.show();
    EXPECT_EQ(window.window(), shown);
    EXPECT_FALSE(shown->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == shown; }));
}

TEST(AppWindow, NewWindowsLieInsideTheAvailableArea)
{
    struct Case {
        const char *name;
        QSize frame;
        QRect available;
        std::optional<QPoint> corner; // where a window larger than the area goes
    };
    const QRect screen(0, 0, 1280, 800);
    const QRect underTopBar(0, 31, 1280, 769);
    for (const Case &c : {
             Case{"settings window", QSize(600, 770), screen, {}},
             Case{"under a top bar", QSize(600, 740), underTopBar, {}},
             Case{"above a bottom bar", QSize(600, 740), QRect(0, 0, 1280, 760), {}},
             Case{"second screen", QSize(600, 740), QRect(1280, 0, 1920, 1080), {}},
             Case{"as large as the area", QSize(1280, 769), underTopBar, QPoint(0, 31)},
             Case{"full-height preview", QSize(600, 1132), screen, QPoint(340, 0)},
             Case{"full-height preview under a top bar", QSize(600, 1132), underTopBar, QPoint(340, 31)},
             Case{"larger both ways", QSize(2000, 1000), QRect(100, 20, 1280, 760), QPoint(100, 20)},
         }) {
        // A window that fits is centred in the available area to within a pixel. A larger one goes
        // to the listed corner. For example, 600 × 1132 on a 1280 × 800 area sits at ((1280 − 600)
        // / 2, 0) = (340, 0), pinned to the top. Larger both ways, it goes to the area's top-left
        // at (100, 20).
        const QPoint position = windowPosition(c.frame, c.available);
        const QRect placed(position, c.frame);
        if (c.corner) {
            EXPECT_EQ(position, *c.corner) << c.name;
            continue;
        }
        EXPECT_TRUE(c.available.contains(placed)) << c.name;
        EXPECT_LE(std::abs(placed.center().x() - c.available.center().x()), 1) << c.name;
        EXPECT_LE(std::abs(placed.center().y() - c.available.center().y()), 1) << c.name;
    }
}

TEST(AppWindow, AScrollingContentGivesUpHeightToTheWorkArea)
{
    struct Case {
        const char *name;
        QSize wanted;
        int least;
        QRect available;
        QMargins frame;
        int height;
    };
    const QMargins titleBar(1, 24, 1, 1);
    for (const Case &c : {
             Case{"roomy screen", QSize(600, 740), 240, QRect(0, 31, 1920, 1049), titleBar, 740},
             Case{"1366 x 768 under a top bar", QSize(600, 740), 240, QRect(0, 31, 1366, 737), titleBar, 712},
             Case{"1280 x 720 above a bottom bar", QSize(600, 740), 240, QRect(0, 0, 1280, 649), titleBar, 624},
             Case{"just enough room", QSize(600, 740), 240, QRect(0, 0, 1280, 765), titleBar, 740},
             Case{"no frame known yet", QSize(600, 740), 240, QRect(0, 0, 1280, 700), QMargins(), 700},
             Case{"tiny screen", QSize(600, 740), 240, QRect(0, 0, 640, 200), titleBar, 240},
             Case{"fixed content", QSize(600, 1132), 1132, QRect(0, 0, 1280, 800), titleBar, 1132},
         }) {
        // The height is the wanted height capped by the available height less the frame's top and
        // bottom, but never below least. For example, 737 − 24 − 1 = 712 and 649 − 25 = 624. On
        // the tiny screen 200 − 25 = 175 rises to 240. Where least equals wanted, 1132 stays.
        EXPECT_EQ(windowSize(c.wanted, c.least, c.available, c.frame), QSize(c.wanted.width(), c.height)) << c.name;
    }
}

TEST(AppWindow, ANewWindowOpensCentredOnTheScreenTheUserIsAtAndFitsItsWorkArea)
{
    struct Case {
        const char *name;
        std::vector<ScreenAreas> screens;
        // The point decides the screen: the open panel's centre, or the pointer.
        QPoint near; // the open panel's centre, or the pointer
        int screen;  // the one expected
        int height;  // the content's
    };
    const QSize wanted(600, 740);
    const int least = 240;
    const QMargins titleBar(1, 24, 1, 1);
    const QRect left(0, 0, 1280, 800);
    const QRect right(1280, 0, 1280, 800);
    const QRect underBar(1280, 31, 1280, 769);
    // Each entry gives the screen geometry, the available rectangle Qt reports and the desktop's
    // exact work area, which may be absent.
    const std::vector<ScreenAreas> one{{left, QRect(0, 31, 1280, 769), QRectF(0, 31, 1280, 769)}};
    // The desktop's one work area spans both monitors, less the bar on the right one.
    const std::vector<ScreenAreas> sideBySide{{left, left, QRectF(0, 31, 2560, 769)},
                                              {right, underBar, QRectF(0, 31, 2560, 769)}};
    const std::vector<ScreenAreas> stacked{{left, left, {}},
                                           {QRect(0, 800, 1920, 1080), QRect(0, 831, 1920, 1049), {}}};
    const std::vector<ScreenAreas> unequal{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), {}},
                                           {QRect(1920, 0, 1280, 800), QRect(1920, 0, 1280, 800), {}}};
    // 689 − 25 leaves 664 for the content.
    const std::vector<ScreenAreas> small{{QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 689), QRectF(0, 0, 1280, 689)}};
    // Scale factor 2 on 1366 x 768 under a 31-pixel bar: Qt rounds the work area's 15.5 and 368.5
    // logical pixels to 16 and 369, which end past the screen's 384.
    const std::vector<ScreenAreas> halfUnderBar{
        {QRect(0, 0, 683, 384), QRect(0, 16, 683, 369), QRectF(0, 15.5, 683, 368.5)}};
    // For both half-scale cases the test expects 343, which means a usable area 368 px high once
    // 25 px of frame are taken off.
    const std::vector<ScreenAreas> halfAboveBar{
        {QRect(0, 0, 683, 384), QRect(0, 0, 683, 369), QRectF(0, 0, 683, 368.5)}};
    for (const Case &c : {
             Case{"one monitor", one, QPoint(1200, 200), 0, 740},
             Case{"two side by side, the panel on the right one", sideBySide, QPoint(2300, 260), 1, 740},
             Case{"two side by side, the pointer on the left one", sideBySide, QPoint(300, 400), 0, 740},
             Case{"two stacked, the panel on the lower one", stacked, QPoint(1700, 1100), 1, 740},
             Case{"the pointer beside the smaller monitor", unequal, QPoint(2000, 900), 0, 740},
             Case{"a small work area above a bottom bar", small, QPoint(1200, 700), 0, 664},
             Case{"scale 2 on 1366 x 768 under a top bar", halfUnderBar, QPoint(670, 8), 0, 343},
             Case{"scale 2 on 1366 x 768 above a bottom bar", halfAboveBar, QPoint(670, 376), 0, 343},
         }) {
        std::vector<QRect> geometries;
        for (const ScreenAreas &screen : c.screens)
            geometries.push_back(screen.geometry);
        // The point (2000, 900) lies on neither monitor. It is 81 px past the larger one's right
        // edge and 101 px below the smaller one, and the expected screen is index 0.
        const int at = openingScreen(geometries, c.near);
        ASSERT_EQ(at, c.screen) << c.name;
        // As the window fits itself once the window manager has framed it.
        const QRect area = usableArea(c.screens[std::size_t(at)]);
        const QSize size = windowSize(wanted, least, area, titleBar);
        // As a window manager would, the frame adds the title-bar margins to the content size
        // before placement.
        const QRect frame(windowPosition(size.grownBy(titleBar), area), size.grownBy(titleBar));
        EXPECT_EQ(size.height(), c.height) << c.name;
        EXPECT_TRUE(c.screens[std::size_t(at)].geometry.contains(frame)) << c.name;
        if (const auto exact = c.screens[std::size_t(at)].workArea) {
            // Where the exact work area is known, the frame must also fit its fractional edges.
            EXPECT_TRUE(exact->contains(QRectF(frame))) << c.name;
        }
        EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1) << c.name;
        EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1) << c.name;
    }
    // With no screens there is no index to return.
    EXPECT_EQ(openingScreen({}, QPoint()), -1);
}

// A content that scrolls and wants more height than any screen has, like the settings on a small
// laptop screen.
class TallScrollingContent : public QScrollArea {
public:
    // The content is 3000 px tall, with a marker widget near its bottom. The 2000 px hint and
    // maximum exceed any test screen, so the window must shrink and scroll.
    TallScrollingContent()
    {
        auto *inside = new QWidget;
        inside->setFixedSize(580, 3000);
        last = new QWidget(inside);
        last->setGeometry(20, 2960, 100, 30);
        setWidget(inside);
        setFixedWidth(600);
        setMinimumHeight(200);
        setMaximumHeight(2000);
    }
    QSize sizeHint() const override { return {600, 2000}; }

    QWidget *last = nullptr;
};

TEST(AppWindow, AWindowOfScrollingContentFitsTheWorkAreaAndScrollsToItsEnd)
{
    TallScrollingContent *content = nullptr;
    AppWindow window(QStringLiteral("tamb Settings"), [&] { return content = new TallScrollingContent; });
    window.show();
    QWidget *shown = window.window();
    ASSERT_TRUE(shown && content);
    const QRect available = shown->screen()->availableGeometry();
    // The frame reaches its final size only after the window manager frames it, hence the wait.
    EXPECT_TRUE(waitFor([&] { return available.contains(shown->frameGeometry()); }))
        << shown->frameGeometry().height() << " in " << available.height();
    EXPECT_EQ(shown->width(), 600);
    EXPECT_EQ(shown->minimumSize(), shown->maximumSize()); // still not resizable by the user

    // After scrolling to the marker, it must lie inside both the window and the screen's available
    // area.
    content->ensureWidgetVisible(content->last);
    const QRect onScreen(content->last->mapToGlobal(QPoint()), content->last->size());
    EXPECT_TRUE(QRect(shown->mapToGlobal(QPoint()), shown->size()).contains(onScreen));
    EXPECT_TRUE(available.contains(onScreen));
}

TEST(Preview, TheFullHeightWindowStartsInsideTheScreen)
{
    test::ControllerRig rig;
    FakeUrlOpener opener;
    FakeProgramLauncher launcher;
    XdgAutostartLoginItem loginItem(rig.path("config/autostart/tamb.desktop"), "/opt/tamb/bin/tamb");
    // The image path's directory does not exist here. Only the window's placement is checked.
    const auto window = runPreview(*rig.controller, SettingsPorts{loginItem, opener, launcher, {}},
                                   QString::fromStdString(rig.path("no/s.png")));
    ASSERT_TRUE(window && window->window());
    const QRect available = window->window()->screen()->availableGeometry();
    const QRect frame = window->window()->frameGeometry();
    ASSERT_GT(frame.height(), available.height()); // taller than the test screen
    // Taller than the area, the frame starts at its top and stays inside it left to right.
    EXPECT_EQ(frame.top(), available.top());
    EXPECT_GE(frame.left(), available.left());
    EXPECT_LE(frame.right(), available.right());
}

TEST(Preview, ShowsTheFullSettingsWindowAndWritesTheImagesStartingNothing)
{
    test::ControllerRig rig;
    FakeUrlOpener opener;
    FakeProgramLauncher launcher;
    XdgAutostartLoginItem loginItem(rig.path("config/autostart/tamb.desktop"), "/opt/tamb/bin/tamb");
    const QString path = QString::fromStdString(rig.path("out/s.png"));
    QDir().mkpath(QString::fromStdString(rig.path("out")));

    const auto window = runPreview(*rig.controller, SettingsPorts{loginItem, opener, launcher, {}}, path);
    ASSERT_TRUE(window && window->window());
    EXPECT_EQ(window->title(), QStringLiteral("tamb Settings"));
    const auto *view = window->window()->findChild<SettingsView *>();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->findChild<QScrollArea *>()); // the full-height form

    for (const char *name : {"out/s.light.png", "out/s.dark.png", "out/s.glyphs.png", "out/s.settings.png"})
        EXPECT_FALSE(QImage(QString::fromStdString(rig.path(name))).isNull()) << name;
    // The insertion goes before the last extension only, so the earlier dot in a.b stays.
    EXPECT_EQ(settingsImageFile(QStringLiteral("/tmp/a.b.png")), QStringLiteral("/tmp/a.b.settings.png"));

    // The timeouts file was loaded (and so made), and nothing of the engine runs.
    EXPECT_TRUE(test::fileExists(rig.configPath()));
    // Nothing the started controller would run is active: no heartbeat timer, no session watch, no
    // scheduled delays and no power-source watch.
    EXPECT_FALSE(rig.controller->heartbeatTimer().isActive());
    EXPECT_TRUE(rig.sessionWatch->watchCalls.empty());
    EXPECT_TRUE(rig.vekScheduler->delays.empty());
    EXPECT_FALSE(rig.powerSource->isWatched());
}

// Like the snapshot's images, the settings image goes into an existing directory only.
TEST(Preview, MissingDirectoryGetsNoImages)
{
    test::ControllerRig rig;
    FakeUrlOpener opener;
    FakeProgramLauncher launcher;
    XdgAutostartLoginItem loginItem(rig.path("config/autostart/tamb.desktop"), "/opt/tamb/bin/tamb");
    const QString path = QString::fromStdString(rig.path("missing/s.png"));

    const auto window = runPreview(*rig.controller, SettingsPorts{loginItem, opener, launcher, {}}, path);
    ASSERT_TRUE(window && window->window());
    // runPreview does not create the missing directory.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(rig.path("missing"))));
}

} // namespace
} // namespace tamb
