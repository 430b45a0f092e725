/*
 * Tests the footer view built over the fixture's controller and navigation: which buttons show as
 * a manual hold starts and ends, the keep-awake button toggling the drawer, and the gear calling
 * the settings callback held by navigation. The menu's actions must mirror footerMenuItems, and
 * each action is then driven: copying the state text to the clipboard, opening the event log
 * through an injected opener with a message box when that fails, and quitting the event loop. One
 * test drives the desktop opener on its own with a missing command.
 */
#include "ui/panel/FooterView.h"

#include "fakes/FakeUrlOpener.h"
#include "platform/linux/DesktopUrlOpener.h"
#include "support/WaitFor.h"
#include "ui/panel/ControllerFixture.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/widgets/FooterButton.h"
#include "ui/widgets/OpenFailureMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace tamb {
namespace {

// The footer is a member, built after the base fixture's controller and navigation, which it
// needs.
class FooterViewTest : public test::ControllerFixture {
protected:
    FooterView footer{controller, navigation};

    // Finds a menu action by its exact text, or null when none matches, which MenuFollowsItsModel
    // uses to show the update check is absent.
    QAction *action(const QString &title) const
    {
        for (QAction *a : footer.menu()->actions()) {
            if (a->text() == title)
                return a;
        }
        return nullptr;
    }
};

TEST_F(FooterViewTest, KeepAwakeGivesWayToARunningHold)
{
    EXPECT_TRUE(footer.keepAwakeButton()->isVisibleTo(&footer));
    // A running hold, here 60 s, hides the keep-awake button while the other two buttons stay.
    controller.holdManually(60);
    EXPECT_FALSE(footer.keepAwakeButton()->isVisibleTo(&footer));
    EXPECT_TRUE(footer.settingsButton()->isVisibleTo(&footer));
    EXPECT_TRUE(footer.menuButton()->isVisibleTo(&footer));

    // 61 s takes the clock past the 60 s hold, and evaluate lets the controller act on its end, so
    // the button comes back.
    pass(61);
    controller.evaluate(); // the hold ran out
    EXPECT_TRUE(footer.keepAwakeButton()->isVisibleTo(&footer));

    // An open-ended hold hides the button too, until it is cancelled.
    controller.holdManually(std::nullopt);
    EXPECT_FALSE(footer.keepAwakeButton()->isVisibleTo(&footer));
    controller.cancelManualHold();
    EXPECT_TRUE(footer.keepAwakeButton()->isVisibleTo(&footer));
}

TEST_F(FooterViewTest, KeepAwakeTogglesTheDrawer)
{
    // Each click flips both the drawer's open state in navigation and the button's active look.
    footer.keepAwakeButton()->click();
    EXPECT_TRUE(navigation.keepAwakeOpen());
    EXPECT_TRUE(footer.keepAwakeButton()->active());
    footer.keepAwakeButton()->click();
    EXPECT_FALSE(navigation.keepAwakeOpen());
    EXPECT_FALSE(footer.keepAwakeButton()->active());
}

TEST_F(FooterViewTest, GearOpensTheSettings)
{
    int opened = 0;
    // The gear only calls the callback navigation holds, counted here.
    navigation.setOpenSettings([&] { ++opened; });
    footer.settingsButton()->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(footer.settingsButton()->toolTip(), QStringLiteral("Settings, and how tamb works"));
}

TEST_F(FooterViewTest, MenuFollowsItsModel)
{
    // This footer is built without an updater, so the model to match is the one made with false.
    const std::vector<FooterMenuItem> model = footerMenuItems(false, Updater::versionDescription());
    const QList<QAction *> actions = footer.menu()->actions();
    // One action per model item, in the same order, separators included.
    ASSERT_EQ(actions.size(), qsizetype(model.size()));
    for (std::size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(actions[i]->isSeparator(), model[i].kind == FooterMenuItem::Kind::separator);
        EXPECT_EQ(actions[i]->text().toStdString(), model[i].title);
        EXPECT_EQ(actions[i]->isEnabled(), model[i].enabled);
    }
    EXPECT_EQ(action(QStringLiteral("Check for Updates\u2026")), nullptr);
    QAction *version = action(QString::fromStdString("tamb " + Updater::versionDescription()));
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(version->isEnabled());
}

TEST_F(FooterViewTest, CopyStatePutsTheStateDescriptionOnTheClipboard)
{
    // Other text is put on the clipboard first, so the check proves the action wrote to it.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    action(QStringLiteral("Copy State"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), controller.stateDescription());
}

TEST_F(FooterViewTest, OpenEventLogHandsTheFileToTheDesktopOrShowsWhereItIs)
{
    // The file the item names must be the one the engine writes: a line noted now is found in it.
    controller.note("a line to find");
    // Flushed so the noted line is on disk before the file is read back below.
    controller.flushDebugLog();
    const QString path = QString::fromStdString(rig.eventLogFile());
    // Finds the visible top-level message box carrying the open-failure object name, or null when
    // none is shown.
    auto message = [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String(openFailureObjectName) && window->isVisible())
                return qobject_cast<QMessageBox *>(window);
        }
        return static_cast<QMessageBox *>(nullptr);
    };
    // The action runs once with an opener that reports success and once with one that reports
    // failure; a fresh fake each time keeps its opened list at one URL.
    for (const OpenOutcome outcome : {OpenOutcome::handedOver, OpenOutcome::failed}) {
        const bool handed = outcome == OpenOutcome::handedOver;
        FakeUrlOpener opener;
        opener.outcome = outcome;
        footer.setOpener(opener);
        action(QStringLiteral("Open Event Log"))->trigger();
        ASSERT_EQ(opener.opened.size(), 1u);
        EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(path));
        QFile opened(opener.opened[0].toLocalFile());
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly)) << opened.fileName().toStdString();
        EXPECT_TRUE(opened.readAll().contains("a line to find"));
        // On success, events run for 100 ms so a message shown by mistake would have time to
        // appear; on failure, the test waits for the message.
        if (handed)
            test::processEventsFor(std::chrono::milliseconds(100));
        else
            ASSERT_TRUE(test::waitFor([&] { return message() != nullptr; }));
        QMessageBox *shown = message();
        EXPECT_EQ(shown != nullptr, !handed) << handed;
        if (shown) {
            // The message names the path and lets the mouse select it, so the location can be
            // copied.
            EXPECT_TRUE(shown->text().contains(path)) << shown->text().toStdString();
            EXPECT_TRUE(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
            // The message box is also saved under the UI images directory for a person to look at.
            QDir().mkpath(QStringLiteral(TAMB_UI_IMAGES_DIR));
            EXPECT_TRUE(shown->grab().save(QStringLiteral(TAMB_UI_IMAGES_DIR "/footer-event-log-path.png")));
            shown->close();
        }
    }
}

// Without the opener command on the path the opener says it failed, and says nothing else.
TEST(DesktopUrlOpenerInGui, AMissingOpenerCommandIsAQuietFailure)
{
    // Static so that the capture-less lambda, which must convert to a plain QtMessageHandler, can
    // reach it; cleared because a static outlives one run.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { warnings.push_back(text); });
    DesktopUrlOpener opener(QStringLiteral("/nonexistent/xdg-open"));
    QObject context;
    std::optional<OpenOutcome> told;
    opener.open(QUrl::fromLocalFile(QStringLiteral("/tmp/events.log")), &context, [&](OpenOutcome o) { told = o; });
    const bool answered = test::waitFor([&] { return told.has_value(); });
    // The previous handler is restored before any assertion, so a failure does not leave the
    // capturing handler installed.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(answered);
    EXPECT_EQ(*told, OpenOutcome::failed);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// The application's event loop ends with status 0, so the application goes on to stop the
// controller, as on every clean exit.
TEST_F(FooterViewTest, QuitEndsTheEventLoopCleanly)
{
    // The trigger is queued to run inside exec below, where there is a loop for it to end.
    QTimer::singleShot(0, [&] { action(QStringLiteral("Quit tamb"))->trigger(); });
    QTimer guard; // never reached; gone with the test
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    // If Quit does nothing, the guard ends the loop after 60 s with status 3, so the test fails
    // instead of hanging.
    guard.start(60000);
    EXPECT_EQ(QApplication::exec(), 0);
}

} // namespace
} // namespace tamb
