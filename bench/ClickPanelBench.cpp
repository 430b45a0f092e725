// How long a click on the tray icon takes to show the panel while one service tamb talks to owns
// its name on the bus but never answers: the real engine (the Linux ports) on private buses, a busy
// Claude session run by remote control (so each pass asks for the idle time) and the real panel,
// offscreen.
//
//   ./bench/tamb_bench_click                 20 clicks for each hung service
//   ./bench/tamb_bench_click --clicks=50
//
// Two figures per click: until the click's handler has returned with the panel shown, and until the
// event loop is free again (the work the click left queued done too), as min / median / max in ms.
//
// Then with a bus daemon stopped (SIGSTOP) after the engine started idle: each click comes 20 ms
// after a session change (busy and idle in turn), while the engine takes the change in; one figure
// per click, from when the click came until the panel showed.
#include "DesktopMocks.h"
#include "TestBuses.h"
#include "fakes/FakeDesktopPorts.h"
#include "support/WaitFor.h"

#include "app/Controller.h"
#include "app/LinuxEngine.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxCommandProfile.h"
#include "ui/tray/StatusItemController.h"
#include "ui/tray/TambPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

using namespace tamb;
using namespace tamb::testing;

namespace {

int clicks = 20;

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

void print(const char *what, const std::vector<double> &ms)
{
    std::printf("    %-34s min %7.1f  median %7.1f  max %7.1f\n", what, percentile(ms, 0), percentile(ms, 0.5),
                percentile(ms, 1));
}

void writeSession(const QTemporaryDir &home, const char *status)
{
    QFile session(home.filePath(QStringLiteral(".claude/sessions/agent.json")));
    ASSERT_TRUE(session.open(QIODevice::WriteOnly | QIODevice::Truncate));
    session.write(QStringLiteral(R"({"pid": %1, "status": "%2", "cwd": "/src/x", "bridgeSessionId": "b"})")
                      .arg(::getpid())
                      .arg(QLatin1String(status))
                      .toUtf8());
}

// The panel opened by a click that comes 20 ms after each session change, while `bus`'s daemon is
// stopped. The first opening, before the daemon stops, builds what later ones reuse.
void measureAfterChanges(const QTemporaryDir &home, StatusItemController &item, Bus bus)
{
    item.togglePanel();
    tamb::test::processEventsFor(std::chrono::milliseconds(500));
    item.togglePanel();
    std::vector<double> shown;
    {
        StoppedDaemon daemon(bus);
        for (int i = 0; i < clicks; ++i) {
            writeSession(home, i % 2 == 0 ? "busy" : "idle");
            QElapsedTimer clock;
            clock.start();
            double clicked = -1;
            QTimer::singleShot(20, &item, [&] {
                item.togglePanel();
                clicked = static_cast<double>(clock.nsecsElapsed()) / 1e6 - 20;
            });
            tamb::test::waitFor([&] { return clicked >= 0; }, std::chrono::seconds(60));
            EXPECT_TRUE(item.panel().isVisible());
            shown.push_back(clicked);
            item.togglePanel();
            tamb::test::processEventsFor(std::chrono::milliseconds(100));
        }
    }
    print("change, click 20 ms later -> shown", shown);
}

// With `stopped`, that bus's daemon is stopped once the engine has started, and each click follows a
// session change.
void measure(const char *hung, std::optional<Bus> stopped = std::nullopt)
{
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral(".claude/sessions")));
    // Idle at the start while a daemon is to stop, as after a start before the agents are busy: the
    // services of the hold are first asked for while the daemon is stopped.
    writeSession(home, stopped ? "idle" : "busy");

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    LinuxPaths lidTools;
    // No rule, and nothing to run: the guard never switches anything here.
    lidTools.sudoersPath = home.filePath(QStringLiteral("no-rule")).toStdString();
    lidTools.sudoPath = lidTools.systemctlPath = lidTools.pkexecPath = "/nonexistent";
    Controller controller(makeLinuxControllerParts(Paths(environment), lidTools));
    controller.start();
    StatusItemController item(controller, fakeDesktopPorts());
    QCoreApplication::processEvents();
    if (stopped) {
        std::printf("  %s:\n", hung);
        measureAfterChanges(home, item, *stopped);
        controller.stop();
        return;
    }

    std::vector<double> shown, free;
    for (int i = 0; i <= clicks; ++i) {
        QElapsedTimer clock;
        clock.start();
        item.togglePanel();
        const double handler = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
        const double loop = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        EXPECT_TRUE(item.panel().isVisible());
        // The first opening builds what later ones reuse.
        if (i > 0) {
            shown.push_back(handler);
            free.push_back(loop);
        }
        item.togglePanel();
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    controller.stop();
    std::printf("  %s:\n", hung);
    print("click -> panel shown", shown);
    print("click -> event loop free again", free);
}

TEST(ClickToPanel, WithOneServiceHung)
{
    // The engine's own connections, made at its first use of a bus, go to the private buses.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", buses().address(Bus::System).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", buses().address(Bus::Session).toUtf8());
    std::printf("%d clicks each, ms:\n", clicks);
    {
        auto logind = startLogind();
        measure("nothing hung");
    }
    {
        auto logind = startLogind();
        auto screenSaver = MockService::hung(Bus::Session, QStringLiteral("org.freedesktop.ScreenSaver"));
        measure("org.freedesktop.ScreenSaver hung");
    }
    {
        auto logind = MockService::hung(Bus::System, QStringLiteral("org.freedesktop.login1"));
        measure("org.freedesktop.login1 hung");
    }
    {
        auto logind = startLogind();
        measure("system bus daemon stopped", Bus::System);
    }
    {
        auto logind = startLogind();
        measure("session bus daemon stopped", Bus::Session);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--clicks=", 9) == 0)
            clicks = std::max(1, std::atoi(argv[i] + 9));
    }
    ::testing::AddGlobalTestEnvironment(new TestBuses);
    return RUN_ALL_TESTS();
}
