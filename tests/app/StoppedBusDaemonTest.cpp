// The real engine (the Linux ports) on the private buses while a bus daemon is stopped (SIGSTOP), as
// a daemon swapped out, held in a debugger or starved is: it keeps every connection and message and
// answers nothing. No report waits for it.

#include "DesktopMocks.h"
#include "TestBuses.h"
#include "fakes/FakeExecutables.h"
#include "support/WaitFor.h"

#include "app/Controller.h"
#include "app/LinuxEngine.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxCommandProfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <unistd.h>

using namespace tamb;
using namespace tamb::testing;
using namespace std::chrono_literals;

namespace {

// The longest the event loop stood still while this lived, in milliseconds.
class Standstill {
public:
    Standstill()
    {
        clock_.start();
        QObject::connect(&tick_, &QTimer::timeout, [this] { look(); });
        tick_.start(10);
    }
    qint64 longest()
    {
        look();
        return longest_;
    }

private:
    void look()
    {
        longest_ = std::max(longest_, clock_.elapsed() - last_);
        last_ = clock_.elapsed();
    }

    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// The engine in a home of its own, with one session file there.
class Engine {
public:
    Engine()
    {
        QDir().mkpath(home_.filePath(QStringLiteral(".claude/sessions")));
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home_.path());
        paths_ = Paths(environment);
        LinuxPaths lidTools;
        // No rule, and nothing to run: the guard never switches anything here.
        lidTools.sudoersPath = home_.filePath(QStringLiteral("no-rule")).toStdString();
        lidTools.sudoPath = lidTools.systemctlPath = lidTools.pkexecPath = "/nonexistent";
        writeSession("idle");
        controller_ = std::make_unique<Controller>(makeLinuxControllerParts(paths_, lidTools));
    }
    ~Engine() { controller_->stop(); }

    Controller &controller() { return *controller_; }
    void writeSession(const std::string &status)
    {
        // Run by remote control: each pass asks the desktop for the idle time too.
        test::writeFile(paths_.claudeSessionsDirectory() + "/agent.json",
                        "{\"pid\": " + std::to_string(::getpid()) + ", \"status\": \"" + status
                            + "\", \"cwd\": \"/src/x\", \"bridgeSessionId\": \"b\"}");
    }
    bool stateFileSays(const std::string &line) const
    {
        return test::readFile(paths_.debugDirectory() + "/" + DebugFileWriter::stateFileName).find("\n" + line)
            != std::string::npos;
    }

private:
    QTemporaryDir home_;
    Paths paths_;
    std::unique_ptr<Controller> controller_;
};

} // namespace

// Each session change reaches the state file at once, one after another, while either daemon or
// both answer nothing; the loop never stands still for long meanwhile. Waiting for the daemon, the
// first change took 4 s with the system bus's stopped and 12 s with the session bus's, and the next
// was held back three times as long.
TEST(StoppedBusDaemon, SessionChangesReachTheStateFileAtOnce)
{
    // The engine's own connections, made at its first use of a bus, go to the private buses.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", buses().address(Bus::System).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", buses().address(Bus::Session).toUtf8());
    qputenv("TAMB_VEK", "/nonexistent/vek");
    const struct {
        const char *name;
        std::list<Bus> stopped;
    } cases[] = {
        {"system bus daemon stopped", {Bus::System}},
        {"session bus daemon stopped", {Bus::Session}},
        {"both stopped", {Bus::System, Bus::Session}},
    };
    auto logind = startLogind();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        engine.controller().start();
        ASSERT_TRUE(test::waitFor([&] { return engine.stateFileSays("holding: false"); }, 30s));
        // What the engine asks the buses at its start is answered before they stop.
        test::processEventsFor(500ms);

        std::list<StoppedDaemon> daemons;
        for (const Bus bus : c.stopped)
            daemons.emplace_back(bus);
        Standstill standstill;
        for (const char *status : {"busy", "idle", "busy"}) {
            SCOPED_TRACE(status);
            QElapsedTimer latency;
            latency.start();
            engine.writeSession(status);
            const std::string holding = std::string("holding: ") + (status == std::string("busy") ? "true" : "false");
            ASSERT_TRUE(test::waitFor([&] { return engine.stateFileSays(holding); }, 60s));
            // Usually a few milliseconds; loose for a loaded machine.
            EXPECT_LT(latency.elapsed(), 1000);
        }
        EXPECT_LT(standstill.longest(), 500);
    }
}
