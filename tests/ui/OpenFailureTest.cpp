// Every open the interface offers, through the real desktop opener and launcher, against stand-in
// programs on PATH: one that fails, or none at all, is told to the user with where the thing is,
// and nothing reaches standard error.
#include "app/ControllerRig.h"
#include "fakes/FakeExecutables.h"
#include "fakes/FakeLoginItem.h"
#include "platform/linux/DesktopLauncher.h"
#include "platform/linux/DesktopUrlOpener.h"
#include "support/WaitFor.h"
#include "ui/panel/AgentDetailPage.h"
#include "ui/panel/AgentRows.h"
#include "ui/panel/FooterView.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/settings/AppWindow.h"
#include "ui/settings/SettingsView.h"
#include "ui/widgets/LinkButton.h"
#include "ui/widgets/OpenFailureMessage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <unistd.h>

namespace tamb {
namespace {

using test::waitFor;

// This process's standard error, caught in a file while the object lives.
class CapturedStandardError {
public:
    CapturedStandardError()
    {
        std::fflush(stderr);
        if (m_file.open()) {
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
    }
    ~CapturedStandardError() { restore(); }

    bool isValid() const { return m_saved >= 0; }

    // What was written so far; standard error is the test's own again from here on.
    std::string text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll().toStdString();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// PATH holds only the stand-ins while the object lives.
class StandInPath {
public:
    explicit StandInPath(const std::string &dir) : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", QByteArray::fromStdString(dir));
    }
    ~StandInPath() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

QMessageBox *shownFailure()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String(openFailureObjectName) && window->isVisible())
            return qobject_cast<QMessageBox *>(window);
    }
    return nullptr;
}

void closeShownFailures()
{
    while (QMessageBox *shown = shownFailure())
        shown->close();
}

// The callout that holds it shows only while the system never sleeps; the button is there anyway.
QAbstractButton *buttonTitled(QWidget &root, const QString &title)
{
    for (QAbstractButton *button : root.findChildren<QAbstractButton *>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// What reached standard error, less the notes of the offscreen platform the tests run on about
// window features it lacks (a message box asks for some): a desktop's platform has them.
std::string ownLines(const std::string &text)
{
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.rfind("This plugin does not support ", 0) != 0)
            kept += line + '\n';
        start = end + 1;
    }
    return kept;
}

// The whole interface that offers opens, on the real desktop ports.
struct Opens {
    test::ControllerRig rig;
    PanelNavigation navigation;
    FakeLoginItem loginItem;
    DesktopUrlOpener opener;
    DesktopLauncher launcher;

    Opens() { rig.controller->start(); }
    ~Opens() { rig.controller->stop(); }
};

struct Link {
    const char *name;
    std::string program; // the stand-in it runs
    // Chooses the link; returns where the thing it opens is, as the user should be told.
    std::function<QString(Opens &)> choose;
};

const std::vector<Link> &links()
{
    static const std::vector<Link> table = {
        {"Open Event Log", "xdg-open",
         [](Opens &o) {
             FooterView footer(*o.rig.controller, o.navigation);
             footer.setOpener(o.opener);
             for (QAction *action : footer.menu()->actions()) {
                 if (action->text() == QStringLiteral("Open Event Log"))
                     action->trigger();
             }
             return QString::fromStdString(o.rig.eventLogFile());
         }},
        {"Open beside Saved to config.json.", "xdg-open",
         [](Opens &o) {
             SettingsView view(*o.rig.controller, SettingsPorts{o.loginItem, o.opener, o.launcher, {}}, false);
             view.openButton()->click();
             return QString::fromStdString(o.rig.configPath());
         }},
        {"Open Power Settings", "gnome-control-center",
         [](Opens &o) {
             SettingsView view(*o.rig.controller,
                               SettingsPorts{o.loginItem, o.opener, o.launcher, {"gnome-control-center", "power"}},
                               false);
             QAbstractButton *power = buttonTitled(view, QStringLiteral("Open Power Settings"));
             EXPECT_NE(power, nullptr);
             if (power)
                 power->click();
             return QStringLiteral("gnome-control-center power");
         }},
        {"Open Vek Settings", "xdg-open",
         [](Opens &o) {
             AgentDetailPage page(test::agentRow("api", ProgramState::blocked), *o.rig.controller, test::testNow);
             page.setOpener(o.opener);
             page.setShowOutcome(VekMonitor::ShowOutcome::needsRemoteControl);
             LinkButton *link = page.link(QStringLiteral("Open Vek Settings"));
             EXPECT_NE(link, nullptr);
             if (link)
                 link->click();
             return QStringLiteral("vek://settings/server");
         }},
    };
    return table;
}

// Each link, with its program exiting 3 (xdg-open's "no application for this") after a complaint
// on its standard error, and with no such program at all.
TEST(OpenFailure, EveryLinkTellsWhereTheThingIsWhenItsOpenerFailsOrIsMissing)
{
    for (const Link &link : links()) {
        for (const bool installed : {true, false}) {
            SCOPED_TRACE(std::string(link.name) + (installed ? ", exits 3" : ", missing"));
            Opens opens;
            test::FakeExecutables tools;
            if (installed)
                tools.addScript(link.program, "echo \"" + link.program + ": no method available\" >&2; exit 3");
            const StandInPath path(tools.dir());
            CapturedStandardError standardError;
            ASSERT_TRUE(standardError.isValid());

            const QString where = link.choose(opens);
            ASSERT_TRUE(waitFor([] { return shownFailure() != nullptr; }));
            QMessageBox *shown = shownFailure();
            EXPECT_TRUE(shown->text().endsWith(QLatin1Char('\n') + where)) << shown->text().toStdString();
            EXPECT_TRUE(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
            closeShownFailures();
            EXPECT_EQ(tools.calls(link.program).size(), installed ? 1u : 0u);
            EXPECT_EQ(ownLines(standardError.text()), "");
        }
    }
}

// A program that did its work says nothing more.
TEST(OpenFailure, AnOpenerThatSucceedsShowsNoMessage)
{
    for (const Link &link : links()) {
        SCOPED_TRACE(link.name);
        Opens opens;
        test::FakeExecutables tools;
        tools.add(link.program, 0);
        const StandInPath path(tools.dir());
        link.choose(opens);
        ASSERT_TRUE(waitFor([&] { return tools.calls(link.program).size() == 1; }));
        test::processEventsFor(std::chrono::milliseconds(300));
        EXPECT_EQ(shownFailure(), nullptr);
        closeShownFailures();
    }
}

TEST(OpenFailure, TheWordsNameTheThingAndEndWithWhereItIs)
{
    struct Case {
        OpenTarget target;
        QString where;
        QString text;
    };
    const std::vector<Case> cases = {
        {OpenTarget::eventLog, "/c/events.log", "No application could open the event log. It is at:\n/c/events.log"},
        {OpenTarget::config, "/c/config.json", "No application could open config.json. It is at:\n/c/config.json"},
        {OpenTarget::powerSettings, "xfce4-power-manager-settings",
         "The power settings could not be opened with:\nxfce4-power-manager-settings"},
        {OpenTarget::vekSettings, "vek://settings/server",
         "No application could open Vek's settings at:\nvek://settings/server"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(openFailureText(c.target, c.where), c.text);
}

// The message at scale 1, 1.5 and 2, into the interface tests' images.
void saveImages(QWidget &message, const QString &name)
{
    QDir().mkpath(QStringLiteral(TAMB_UI_IMAGES_DIR));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (const double scale : {1.0, 1.5, 2.0}) {
        QImage image((QSizeF(message.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        message.render(&image);
        const QString file =
            QStringLiteral(TAMB_UI_IMAGES_DIR "/open-failure-%1@%2x.png").arg(name, QString::number(scale));
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }
}

// In a settings window that stays open the message belongs to it, so it stays above it, and it
// keeps the desktop's look rather than the window's dark one.
TEST(OpenFailure, TheSettingsWindowKeepsItsMessageAboveIt)
{
    Opens opens;
    test::FakeExecutables tools;
    const StandInPath path(tools.dir());
    AppWindow window(QStringLiteral("tamb Settings"), [&opens] {
        return new SettingsView(*opens.rig.controller, SettingsPorts{opens.loginItem, opens.opener, opens.launcher, {}},
                                true);
    });
    window.show();
    auto *view = window.window()->findChild<SettingsView *>();
    ASSERT_NE(view, nullptr);
    view->openButton()->click();
    ASSERT_TRUE(waitFor([] { return shownFailure() != nullptr; }));
    QMessageBox *message = shownFailure();
    EXPECT_EQ(message->window()->parentWidget(), window.window());
    EXPECT_EQ(message->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    saveImages(*message, QStringLiteral("config-over-settings"));
    window.window()->close();
    EXPECT_TRUE(waitFor([] { return shownFailure() == nullptr; })); // gone with its window
}

// The messages as a person sees them, at the scales desktops use.
TEST(OpenFailure, ImagesOfTheMessagesAtEachScale)
{
    const std::vector<std::pair<OpenTarget, QString>> shown = {
        {OpenTarget::eventLog, "/home/ada/.cache/tamb/events.log"},
        {OpenTarget::config, "/home/ada/.config/tamb/config.json"},
        {OpenTarget::powerSettings, "gnome-control-center power"},
        {OpenTarget::vekSettings, "vek://settings/server"},
    };
    const char *names[] = {"event-log", "config", "power-settings", "vek-settings"};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        showOpenFailure(shown[i].first, shown[i].second);
        QMessageBox *message = shownFailure();
        ASSERT_NE(message, nullptr);
        saveImages(*message, QLatin1String(names[i]));
        closeShownFailures();
    }
}

} // namespace
} // namespace tamb
