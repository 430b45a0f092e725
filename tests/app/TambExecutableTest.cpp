// The real tamb executable against private buses: logind from python-dbusmock on the system bus, a
// session bus with no desktop services, a temporary home with Claude session files.

#include "DesktopMocks.h"
#include "TestBuses.h"
#include "fakes/FakeExecutables.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <random>
#include <unistd.h>

using namespace tamb::testing;
using tamb::test::FakeExecutables;
using tamb::test::fileExists;
using tamb::test::readFile;
using tamb::test::writeFile;

namespace {

const std::string holdingName = "tamb: claude-code working";

class TambProcess {
public:
    explicit TambProcess(const QList<QPair<QString, QString>> &extra = {})
    {
        QDir().mkpath(m_home.filePath(QStringLiteral(".claude/sessions")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        // The single-instance lock lives here: one per test, not the machine's.
        QDir().mkpath(m_home.filePath(QStringLiteral("run")));
        // Private, as a login session's is: the interface's platform warns on standard error otherwise.
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), buses().address(Bus::System));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses().address(Bus::Session));
        environment.insert(QStringLiteral("TAMB_VEK"), m_home.filePath(QStringLiteral("no-vek")));
        // The lock every tamb of the account takes, whatever its environment: one per test too.
        environment.insert(QStringLiteral("TAMB_TEST_ACCOUNT_HOME"), m_home.path());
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

    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }
    void setExecutable(const QString &executable) { m_executable = executable; }
    void removeEnvironment(const QString &name) { m_environment.remove(name); }

    void start(QProcess &process)
    {
        process.setProcessEnvironment(m_environment);
        process.start(m_executable, QStringList());
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    void start() { start(m_process); }

    QProcess &process() { return m_process; }
    std::string home() const { return m_home.path().toStdString(); }
    std::string eventLog() const { return readFile(home() + "/.cache/tamb/events.log"); }

private:
    QTemporaryDir m_home;
    QString m_executable = QStringLiteral(TAMB_EXECUTABLE);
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

// Hidden temporary files that an earlier tamb, killed in the middle of a write, left beside its
// files are removed when tamb starts; a fresh one, which may be a write in progress, is left.
TEST(TambExecutable, StartRemovesTemporaryFilesAKilledWriteLeft)
{
    auto logind = startLogind();
    TambProcess tamb;
    const std::string suffix = ".0123456789abcdef.tmp";
    const std::string left[] = {
        "/.cache/tamb/.state.txt" + suffix,          "/.cache/tamb/.events.log" + suffix,
        "/.cache/tamb/.disablesleep-armed" + suffix, "/.config/tamb/.config.json" + suffix,
        "/.config/tamb/.tamb.conf" + suffix,         "/.config/autostart/.tamb.desktop" + suffix,
    };
    const std::string fresh = tamb.home() + "/.cache/tamb/.state.txt.fedcba9876543210.tmp";
    const std::string others = tamb.home() + "/.config/autostart/.other.desktop" + suffix;
    for (const char *dir : {"/.cache/tamb", "/.config/tamb", "/.config/autostart"})
        QDir().mkpath(QString::fromStdString(tamb.home() + dir));
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const std::string &file : left) {
        writeFile(tamb.home() + file, "half");
        QFile stale(QString::fromStdString(tamb.home() + file));
        ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stale.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    }
    writeFile(fresh, "half");
    writeFile(others, "theirs");
    QFile theirs(QString::fromStdString(others));
    ASSERT_TRUE(theirs.open(QIODevice::ReadWrite));
    ASSERT_TRUE(theirs.setFileTime(hourAgo, QFileDevice::FileModificationTime));

    tamb.writeSession("busy");
    tamb.start();
    ASSERT_TRUE(waitUntil([&] { return holds(*logind); }));
    for (const std::string &file : left)
        EXPECT_FALSE(fileExists(tamb.home() + file)) << file;
    EXPECT_TRUE(fileExists(fresh));
    EXPECT_TRUE(fileExists(others));
}

TEST(TambExecutable, SnapshotHoldStartsAManualHold)
{
    auto logind = startLogind();
    TambProcess tamb({{QStringLiteral("TAMB_SNAPSHOT_HOLD"), QStringLiteral("1.5")}});
    tamb.start();
    EXPECT_TRUE(waitUntil([&] { return holds(*logind, "tamb: manual manual hold"); }));
}

// The manual record's line of the state file: its start and its end, as the file writes them.
std::optional<std::pair<QDateTime, QDateTime>> manualSpan(const std::string &state)
{
    for (const QString &line : QString::fromStdString(state).split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QStringLiteral("manual")))
            continue;
        const auto field = [&](const QString &name) {
            const qsizetype at = line.indexOf(name + QLatin1Char('='));
            return QDateTime::fromString(line.mid(at + name.size() + 1, 25),
                                         QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
        };
        return std::make_pair(field(QStringLiteral("since")), field(QStringLiteral("hold")));
    }
    return std::nullopt;
}

TEST(TambExecutable, SnapshotHoldIsMinutesTimesSixtyAndAWordIsNothing)
{
    auto logind = startLogind();
    {
        TambProcess tamb({{QStringLiteral("TAMB_SNAPSHOT_HOLD"), QStringLiteral("1.5")}});
        tamb.start();
        ASSERT_TRUE(
            waitUntil([&] { return manualSpan(readFile(tamb.home() + "/.cache/tamb/state.txt")).has_value(); }));
        const auto span = manualSpan(readFile(tamb.home() + "/.cache/tamb/state.txt"));
        ASSERT_TRUE(span->first.isValid() && span->second.isValid());
        EXPECT_NEAR(span->first.secsTo(span->second), 90, 1);
    }
    TambProcess tamb({{QStringLiteral("TAMB_SNAPSHOT_HOLD"), QStringLiteral("soon")}});
    tamb.start();
    ASSERT_TRUE(waitUntil(
        [&] { return readFile(tamb.home() + "/.cache/tamb/state.txt").find("holding:") != std::string::npos; }));
    tamb::test::processEventsFor(std::chrono::seconds(1));
    EXPECT_EQ(tamb.eventLog().find("manual hold"), std::string::npos);
    EXPECT_FALSE(manualSpan(readFile(tamb.home() + "/.cache/tamb/state.txt")).has_value());
    EXPECT_TRUE(holdsNothing(*logind));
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
    EXPECT_EQ(
        tamb.process().readAllStandardError().toStdString(),
        "tamb: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset); running without the interface\n");
}

// A display that can't be reached, or a platform Qt can't start: the engine alone, as with no
// display, never an abort that leaves the machine without its hold.
TEST(TambExecutable, AnInterfaceThatCannotStartLeavesTheEngineRunning)
{
    auto logind = startLogind();
    const QList<QPair<QString, QString>> cases[] = {
        {{QStringLiteral("QT_QPA_PLATFORM"), QString()}, {QStringLiteral("DISPLAY"), QStringLiteral(":4711")}},
        {{QStringLiteral("QT_QPA_PLATFORM"), QString()},
         {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-tamb-test-none")}},
        {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform")}},
    };
    for (const auto &environment : cases) {
        TambProcess tamb(environment);
        tamb.writeSession("busy");
        tamb.start();
        ASSERT_TRUE(waitUntil([&] { return holds(*logind); })) << environment.back().second.toStdString();
        ::kill(static_cast<pid_t>(tamb.process().processId()), SIGTERM);
        ASSERT_TRUE(tamb.process().waitForFinished(30000));
        EXPECT_EQ(tamb.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tamb.process().exitCode(), 0);
        const QString said = QString::fromUtf8(tamb.process().readAllStandardError());
        EXPECT_TRUE(said.startsWith(QStringLiteral("tamb: the interface can't start ("))
                    && said.count(QLatin1Char('\n')) == 1
                    && said.endsWith(QStringLiteral("); running without the interface\n")))
            << said.toStdString();
        EXPECT_TRUE(waitUntil([&] { return holdsNothing(*logind); }));
    }
}

// Qt says nothing of its own: the panel opened, closed and drawn where no window system runs.
TEST(TambExecutable, AnOffscreenRunWithThePanelPrintsNothing)
{
    auto logind = startLogind();
    QTemporaryDir out;
    TambProcess tamb({{QStringLiteral("TAMB_DEBUG_PANEL_CYCLE"), QString()},
                      {QStringLiteral("TAMB_SNAPSHOT"), out.filePath(QStringLiteral("p.png"))}});
    tamb.start();
    ASSERT_TRUE(waitUntil([&] { return tamb.eventLog().find("panel reopen: ") != std::string::npos; }));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(out.filePath(QStringLiteral("p.glyphs.png"))).size() > 0; }));
    ::kill(static_cast<pid_t>(tamb.process().processId()), SIGTERM);
    ASSERT_TRUE(tamb.process().waitForFinished(30000));
    EXPECT_EQ(tamb.process().readAllStandardError().toStdString(), "");
}

TEST(TambExecutable, PreviewWritesTheImagesAtOnceAndStartsNothing)
{
    auto logind = startLogind();
    QTemporaryDir out;
    TambProcess tamb({{QStringLiteral("TAMB_PREVIEW"), out.filePath(QStringLiteral("s.png"))},
                      {QStringLiteral("TAMB_SNAPSHOT"), out.filePath(QStringLiteral("later.png"))}});
    tamb.writeSession("busy"); // would hold, if the session monitor ran
    tamb.start();
    const QStringList files = {out.filePath(QStringLiteral("s.settings.png")),
                               out.filePath(QStringLiteral("s.light.png")), out.filePath(QStringLiteral("s.dark.png")),
                               out.filePath(QStringLiteral("s.glyphs.png"))};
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

// The debug files are best effort: with a cache directory that can't be written (here a path under a
// regular file, which holds for root too) tamb still runs, and the lock in the runtime directory
// still keeps a second one out.
TEST(TambExecutable, RunsWithoutAWritableCache)
{
    auto logind = startLogind();
    TambProcess tamb;
    writeFile(tamb.home() + "/not-a-directory", "");
    tamb.setEnvironment(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(tamb.home() + "/not-a-directory"));
    tamb.writeSession("busy");
    tamb.start();
    ASSERT_TRUE(waitUntil([&] { return holds(*logind); }));

    QProcess second;
    tamb.start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(second.readAllStandardError().toStdString(), "tamb is already running\n");
    EXPECT_EQ(tamb.process().state(), QProcess::Running);
}

// A second tamb started by cron, over SSH or with `env -i` sees no runtime directory, or another one,
// and perhaps another cache or home: it still finds the first one's lock and leaves its hold alone.
TEST(TambExecutable, ASecondTambWithAnotherEnvironmentRefusesToStart)
{
    auto logind = startLogind();
    TambProcess tamb;
    tamb.writeSession("busy");
    tamb.start();
    ASSERT_TRUE(waitUntil([&] { return holds(*logind); }));

    const QString home = QString::fromStdString(tamb.home());
    for (const char *directory : {"other-run", "other-cache", "other-home"})
        QDir().mkpath(home + u'/' + QLatin1String(directory));
    const QString unset;
    const struct {
        const char *name;
        QString runtimeDirectory, cacheHome, homeDirectory; // unset when empty
    } environments[] = {
        {"no runtime directory", unset, unset, home},
        {"another runtime directory", home + "/other-run", unset, home},
        {"another cache, no runtime directory", unset, home + "/other-cache", home},
        {"another home, no runtime directory", unset, unset, home + "/other-home"},
        {"another home, cache and runtime directory", home + "/other-run", home + "/other-cache", home + "/other-home"},
    };
    for (const auto &e : environments) {
        SCOPED_TRACE(e.name);
        const std::pair<const char *, const QString *> variables[] = {
            {"XDG_RUNTIME_DIR", &e.runtimeDirectory}, {"XDG_CACHE_HOME", &e.cacheHome}, {"HOME", &e.homeDirectory}};
        for (const auto &[name, value] : variables) {
            if (value->isEmpty())
                tamb.removeEnvironment(QLatin1String(name));
            else
                tamb.setEnvironment(QLatin1String(name), *value);
        }
        QProcess second;
        tamb.start(second);
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitCode(), 1);
        // After whatever Qt says of the missing runtime directory.
        EXPECT_THAT(second.readAllStandardError().toStdString(), ::testing::EndsWith("tamb is already running\n"));
        EXPECT_TRUE(holds(*logind));
    }
    EXPECT_EQ(tamb.process().state(), QProcess::Running);
}

// A link planted at the lock's name is not followed: the file it names is neither made nor locked,
// and the lock beside the cache still keeps a second tamb out.
TEST(TambExecutable, ALinkAtTheLocksNameIsNotFollowed)
{
    auto logind = startLogind();
    TambProcess tamb;
    const std::string target = tamb.home() + "/elsewhere.lock";
    ASSERT_TRUE(QFile::link(QString::fromStdString(target), QString::fromStdString(tamb.home() + "/run/tamb.lock")));
    tamb.writeSession("busy");
    tamb.start();
    ASSERT_TRUE(waitUntil([&] { return holds(*logind); }));
    EXPECT_FALSE(fileExists(target));

    QProcess second;
    tamb.start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_THAT(second.readAllStandardError().toStdString(), ::testing::EndsWith("tamb is already running\n"));
}

// A screen saver that owns its name but never answers the idle-time question: every state-file
// write asks it, and the session changes are still taken in at once, one after the other.
TEST(TambExecutable, AScreenSaverThatNeverAnswersHoldsNoSessionChangeUp)
{
    auto logind = startLogind();
    auto screenSaver = MockService::hung(Bus::Session, "org.freedesktop.ScreenSaver");
    TambProcess tamb;
    tamb.writeSession("busy");
    tamb.start();
    ASSERT_TRUE(waitUntil([&] { return holds(*logind); }));

    // Each change waited out the question's two-second timeout behind the one before.
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 2; ++round) {
        tamb.writeSession("idle");
        ASSERT_TRUE(waitUntil([&] { return holdsNothing(*logind); }));
        tamb.writeSession("busy");
        ASSERT_TRUE(waitUntil([&] { return holds(*logind); }));
    }
    // Waiting would take at least 7.6 s; the margin is for a loaded two-core machine.
    EXPECT_LT(clock.elapsed(), 7000);
    EXPECT_EQ(tamb.process().state(), QProcess::Running);
}

// No lock anywhere: tamb says so and keeps the machine awake all the same.
TEST(TambExecutable, RunsWithoutAnyLock)
{
    auto logind = startLogind();
    TambProcess tamb;
    writeFile(tamb.home() + "/not-a-directory", "");
    tamb.setEnvironment(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(tamb.home() + "/not-a-directory"));
    tamb.setEnvironment(QStringLiteral("TAMB_TEST_ACCOUNT_HOME"),
                        QString::fromStdString(tamb.home() + "/not-a-directory"));
    tamb.removeEnvironment(QStringLiteral("XDG_RUNTIME_DIR"));
    tamb.writeSession("busy");
    tamb.start();
    ASSERT_TRUE(waitUntil([&] { return holds(*logind); }));
    std::string error;
    waitUntil([&] {
        error += tamb.process().readAllStandardError().toStdString();
        return error.find("running without the single-instance lock\n") != std::string::npos;
    });
    EXPECT_NE(error.find("cannot open " + tamb.home() + "/not-a-directory/tamb/tamb.lock"), std::string::npos) << error;
    EXPECT_NE(error.find("running without the single-instance lock"), std::string::npos) << error;
}

namespace {

size_t countCalls(const FakeExecutables &tools, const std::string &name, const std::string &argument)
{
    size_t count = 0;
    for (const std::vector<std::string> &call : tools.calls(name))
        count += std::count(call.begin(), call.end(), argument) > 0 ? 1 : 0;
    return count;
}

} // namespace

// tamb killed with SIGKILL at random moments of its life, a hundred times: no inhibitor survives the
// process, and a closed-lid switch it left on is switched off by the next start, with its log line.
// tamb runs its guard against stand-ins of sudo and systemctl here, through the build of it that
// takes them from TAMB_TEST_LID_TOOLS.
TEST(TambExecutable, KilledAtRandomMomentsLeavesNothingBehind)
{
    auto logind = startLogind();
    FakeExecutables tools;
    tools.add("sudo", 0);
    tools.addScript("systemctl", "printf '%s\\n' enabled");
    tools.add("pkexec", 0);
    QDir().mkpath(QString::fromStdString(tools.dir() + "/sudoers.d"));
    writeFile(tools.dir() + "/sudoers.d/tamb", "rule\n");

    TambProcess tamb({{QStringLiteral("TAMB_TEST_LID_TOOLS"), QString::fromStdString(tools.dir())}});
    tamb.setExecutable(QStringLiteral(TAMB_WITH_FAKE_LID_TOOLS));
    QDir().mkpath(QString::fromStdString(tamb.home() + "/.config/tamb"));
    writeFile(tamb.home() + "/.config/tamb/tamb.conf", "[General]\nlidClosedMode=true\n");
    tamb.writeSession("busy");
    const std::string marker = tamb.home() + "/.cache/tamb/disablesleep-armed";
    const std::string recovered = "lid: clearing disablesleep left by previous run";

    std::mt19937 random(20261217);
    // Stretched to the time the switch takes to come on here (the first cycle measures it), so that a
    // good share of the kills come after it however slow the machine.
    std::uniform_int_distribution<int> lifetimeMs(0, 250);
    int armedKills = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
        SCOPED_TRACE(cycle);
        const bool leftArmed = fileExists(marker);
        const size_t unmasks = countCalls(tools, "sudo", "unmask");
        // The last run's log would show the last recovery.
        QFile::remove(QString::fromStdString(tamb.home() + "/.cache/tamb/events.log"));
        tamb.start();
        if (leftArmed) {
            ASSERT_TRUE(waitUntil([&] { return tamb.eventLog().find(recovered) != std::string::npos; }))
                << tamb.eventLog() << "\n"
                << tamb.process().readAllStandardError().toStdString();
            // The switch answers after the line is written.
            EXPECT_TRUE(waitUntil([&] { return countCalls(tools, "sudo", "unmask") > unmasks; }));
        }
        QElapsedTimer lived;
        lived.start();
        if (cycle == 0) {
            ASSERT_TRUE(waitUntil([&] { return fileExists(marker); })) << tamb.eventLog();
            const int armedAfter = int(lived.elapsed());
            lifetimeMs = std::uniform_int_distribution<int>(0, std::max(250, 2 * armedAfter));
        }
        const int lifetime = lifetimeMs(random);
        while (lived.elapsed() < lifetime)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        armedKills += fileExists(marker) ? 1 : 0;

        tamb.process().kill();
        ASSERT_TRUE(tamb.process().waitForFinished(30000));
        ASSERT_TRUE(waitUntil([&] { return holdsNothing(*logind); }));
    }
    // Enough of the kills came while the switch was on for the recovery to have been tried.
    EXPECT_GT(armedKills, 5);
}

namespace {

// Gone, or a zombie that nobody has reaped yet: either way no longer running.
bool ended(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'Z';
}

} // namespace

// tamb killed with SIGKILL takes the companion's watcher with it: the watcher is not left running,
// adopted by init.
TEST(TambExecutable, KilledTambTakesTheWatcherWithIt)
{
    auto logind = startLogind();
    TambProcess tamb;
    const std::string vek = tamb.home() + "/bin/vek";
    QDir().mkpath(QString::fromStdString(tamb.home() + "/bin"));
    ASSERT_TRUE(QFile::link(QStringLiteral(TAMB_TESTS_DIR "/app/vek/fake-vek"), QString::fromStdString(vek)));
    tamb.setEnvironment(QStringLiteral("TAMB_VEK"), QString::fromStdString(vek));
    tamb.start();

    const std::string pidFile = tamb.home() + "/bin/watch.pid";
    ASSERT_TRUE(waitUntil([&] { return fileExists(pidFile) && std::atoi(readFile(pidFile).c_str()) > 0; }));
    const pid_t watcher = std::atoi(readFile(pidFile).c_str());
    EXPECT_FALSE(ended(watcher));

    tamb.process().kill();
    ASSERT_TRUE(tamb.process().waitForFinished(30000));
    EXPECT_TRUE(waitUntil([&] { return ended(watcher); }));
    if (!ended(watcher))
        ::kill(watcher, SIGKILL);
}
