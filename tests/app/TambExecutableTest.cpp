// The real tamb executable against private buses: logind from python-dbusmock on the system bus, a
// session bus with no desktop services, a temporary home with Claude session files.

#include "DesktopMocks.h"
#include "TestBuses.h"
#include "fakes/FakeExecutables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using namespace tamb::testing;
using tamb::test::readFile;
using tamb::test::writeFile;

namespace {

const std::string holdingName = "tamb: claude-code working";

class TambProcess
{
public:
    explicit TambProcess(const QList<QPair<QString, QString>> &extra = {})
    {
        QDir().mkpath(m_home.filePath(QStringLiteral(".claude/sessions")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // As in a login session: the interface's platform warns on standard error without one.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), buses().address(Bus::System));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses().address(Bus::Session));
        environment.insert(QStringLiteral("TAMB_VEK"), m_home.filePath(QStringLiteral("no-vek")));
        for (const auto &[name, value] : extra)
            environment.insert(name, value);
        m_environment = environment;
    }
    ~TambProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    void writeSession(const std::string &status)
    {
        writeFile(home() + "/.claude/sessions/agent.json",
                  "{\"pid\": " + std::to_string(::getpid()) + ", \"status\": \"" + status + "\", \"cwd\": \"/src/x\"}");
    }

    void start(QProcess &process)
    {
        process.setProcessEnvironment(m_environment);
        process.start(QStringLiteral(TAMB_EXECUTABLE), QStringList());
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    void start() { start(m_process); }

    QProcess &process() { return m_process; }
    std::string home() const { return m_home.path().toStdString(); }
    std::string eventLog() const { return readFile(home() + "/.cache/tamb/events.log"); }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QProcessEnvironment m_environment;
    QProcess m_process;
};

bool holds(MockService &logind, const std::string &name = holdingName)
{
    for (const LogindEntry &entry : logindInhibitors(logind)) {
        if (entry.why == name && entry.who == "tamb" && entry.what == "sleep:idle" && entry.mode == "block")
            return true;
    }
    return false;
}

bool holdsNothing(MockService &logind)
{
    return logindInhibitors(logind).empty();
}

} // namespace

TEST(TambExecutable, HoldsWhileTheSessionIsBusyAndLetsGoWhenItIdles)
{
    auto logind = startLogind();
    TambProcess tamb;
    tamb.writeSession("busy");
    tamb.start();

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return holds(*logind); }));
    // Usually well under a second; the bound is loose for loaded machines.
    EXPECT_LT(clock.elapsed(), 15000);

    tamb.writeSession("idle");
    EXPECT_TRUE(waitUntil([&] { return holdsNothing(*logind); }));

    // A second tamb for the same user refuses to start.
    QProcess second;
    tamb.start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(second.readAllStandardError().toStdString(), "tamb is already running\n");

    // SIGTERM ends it cleanly.
    tamb.writeSession("busy");
    ASSERT_TRUE(waitUntil([&] { return holds(*logind); }));
    ::kill(static_cast<pid_t>(tamb.process().processId()), SIGTERM);
    ASSERT_TRUE(tamb.process().waitForFinished(30000));
    EXPECT_EQ(tamb.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tamb.process().exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return holdsNothing(*logind); }));
    EXPECT_NE(tamb.eventLog().find("holding: claude-code working"), std::string::npos);
}

TEST(TambExecutable, KilledTambHoldsNothing)
{
    auto logind = startLogind();
    TambProcess tamb;
    tamb.writeSession("busy");
    tamb.start();
    ASSERT_TRUE(waitUntil([&] { return holds(*logind); }));

    tamb.process().kill(); // SIGKILL: no clean-up runs, the inhibitor goes with the process
    ASSERT_TRUE(tamb.process().waitForFinished(30000));
    EXPECT_TRUE(waitUntil([&] { return holdsNothing(*logind); }));

    // The lock went with it too: a new tamb starts and holds again.
    tamb.start();
    EXPECT_TRUE(waitUntil([&] { return holds(*logind); }));
}

TEST(TambExecutable, SnapshotHoldStartsAManualHold)
{
    auto logind = startLogind();
    TambProcess tamb({{QStringLiteral("TAMB_SNAPSHOT_HOLD"), QStringLiteral("1.5")}});
    tamb.start();
    EXPECT_TRUE(waitUntil([&] { return holds(*logind, "tamb: manual manual hold"); }));
}

TEST(TambExecutable, SnapshotWritesThePanelImagesAfterLaunchWithoutADesktop)
{
    auto logind = startLogind();
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("p.png"));
    TambProcess tamb({{QStringLiteral("TAMB_SNAPSHOT"), path}});
    QElapsedTimer clock;
    clock.start();
    tamb.start();
    const QStringList files = {out.filePath(QStringLiteral("p.light.png")), out.filePath(QStringLiteral("p.dark.png")),
                               out.filePath(QStringLiteral("p.glyphs.png"))};
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(files.begin(), files.end(), [](const QString &f) { return QFileInfo(f).size() > 0; });
    }));
    // Written 4 s after launch, not at once.
    EXPECT_GE(clock.elapsed(), 3900);
}

TEST(TambExecutable, WithoutADisplayRunsTheEngineAloneAndSaysSoOnce)
{
    auto logind = startLogind();
    // An empty platform name gives none, like an unset one.
    TambProcess tamb({{QStringLiteral("QT_QPA_PLATFORM"), QString()}});
    tamb.writeSession("busy");
    tamb.start();
    ASSERT_TRUE(waitUntil([&] { return holds(*logind); }));
    ::kill(static_cast<pid_t>(tamb.process().processId()), SIGTERM);
    ASSERT_TRUE(tamb.process().waitForFinished(30000));
    EXPECT_EQ(tamb.process().readAllStandardError().toStdString(),
              "tamb: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset); running without the interface\n");
}

TEST(TambExecutable, PreviewWritesTheImagesAtOnceAndStartsNothing)
{
    auto logind = startLogind();
    QTemporaryDir out;
    TambProcess tamb({{QStringLiteral("TAMB_PREVIEW"), out.filePath(QStringLiteral("s.png"))},
                      {QStringLiteral("TAMB_SNAPSHOT"), out.filePath(QStringLiteral("later.png"))}});
    tamb.writeSession("busy"); // would hold, if the session monitor ran
    tamb.start();
    const QStringList files = {out.filePath(QStringLiteral("s.settings.png")), out.filePath(QStringLiteral("s.light.png")),
                               out.filePath(QStringLiteral("s.dark.png")), out.filePath(QStringLiteral("s.glyphs.png"))};
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(files.begin(), files.end(), [](const QString &f) { return QFileInfo(f).size() > 0; });
    }));
    // Past the time the snapshot would have been taken: it was never scheduled, and nothing holds.
    tamb::test::processEventsFor(std::chrono::seconds(6));
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("later.light.png"))));
    EXPECT_TRUE(holdsNothing(*logind));
    EXPECT_EQ(tamb.process().state(), QProcess::Running);
    // The timeouts file was loaded, so made with the defaults.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(tamb.home() + "/.config/tamb/config.json")));
}
