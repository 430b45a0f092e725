// The tamb executable starting on a desktop with a tray: the engine and the icon with no switch,
// and the panel cycle when TAMB_DEBUG_PANEL_CYCLE is present, even empty.

#include "TrayDesktop.h"
#include "app/DebugFileWriter.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace tamb::test;

namespace {

// Upper bound for each wait on the launched process: its tray item, its state file and its log
// lines all come from a separate process starting up.
constexpr auto patience = std::chrono::seconds(60);

// Launches the tamb executable in a throwaway home and kills it on destruction if it still runs.
// m_home is declared before m_process, so the QProcess is destroyed before the temporary directory
// is removed.
class Tamb {
public:
    explicit Tamb(const QList<QPair<QString, QString>> &extra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME points into the temporary directory and the XDG config and cache overrides are
        // dropped, so tamb's files land under that home's .cache/tamb, the layout file() relies
        // on.
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // chosen by tamb: DISPLAY is set
        // The runtime directory is made owner-only before it is handed over as XDG_RUNTIME_DIR.
        QDir().mkpath(m_home.filePath(QStringLiteral("run")));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        // No system services: the engine does without them, and nothing here needs them.
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + m_home.filePath(QStringLiteral("no-bus")));
        // Points at a path under the temporary home that nothing here creates.
        environment.insert(QStringLiteral("TAMB_VEK"), m_home.filePath(QStringLiteral("no-vek")));
        // The lock every tamb of the account takes: one per test, not the machine's.
        environment.insert(QStringLiteral("TAMB_TEST_ACCOUNT_HOME"), m_home.path());
        // Extra pairs go in last, so they override anything set above; an empty QString value
        // still puts the variable in the environment.
        for (const auto &[name, value] : extra)
            environment.insert(name, value);
        m_process.setProcessEnvironment(environment);
        // start returns at once; each test checks waitForStarted itself.
        m_process.start(QStringLiteral(TAMB_EXECUTABLE), QStringList());
    }
    ~Tamb()
    {
        // A process a test already ended is left alone; otherwise it is killed and waited on for
        // up to 10 s so it does not outlive the test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    QString file(const QString &name) const { return m_home.filePath(QStringLiteral(".cache/tamb/") + name); }
    QString eventLog() const
    {
        // A log not yet written reads as an empty string, so lines() finds nothing instead of
        // failing.
        QFile log(file(QString::fromLatin1(tamb::DebugFileWriter::eventLogFileName)));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    QStringList lines(const QString &containing) const
    {
        // Each match is cut to begin at the searched text, dropping whatever precedes it on the
        // line, so callers can compare prefixes directly.
        QStringList found;
        for (const QString &line : eventLog().split(QLatin1Char('\n')))
            if (line.contains(containing))
                found << line.mid(line.indexOf(containing));
        return found;
    }
    QProcess &process() { return m_process; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

TEST(Startup, WithNoSwitchTheEngineRunsAndTheIconRegistersUntilATermination)
{
    // Counting the items already registered means only a new one proves this tamb registered,
    // whatever else the desktop's tray holds.
    const qsizetype before = registeredItems().size();
    Tamb tamb;
    ASSERT_TRUE(tamb.process().waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return registeredItems().size() > before; }, patience)) << "no tray item registered";
    ASSERT_TRUE(waitFor(
        [&] { return QFile::exists(tamb.file(QString::fromLatin1(tamb::DebugFileWriter::stateFileName))); }, patience));
    EXPECT_TRUE(tamb.lines(QStringLiteral("no tray available")).isEmpty());
    // No "panel " lines shows the panel cycle stays off without its switch.
    EXPECT_TRUE(tamb.lines(QStringLiteral("panel ")).isEmpty());

    ::kill(static_cast<pid_t>(tamb.process().processId()), SIGTERM);
    // SIGTERM rather than QProcess::kill, so the test can require a normal exit with code 0.
    ASSERT_TRUE(tamb.process().waitForFinished(30000));
    EXPECT_EQ(tamb.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tamb.process().exitCode(), 0);
}

TEST(Startup, UnderWaylandWithXWaylandTambIsAnX11Client)
{
    // A Wayland display that does not exist: tamb asks for X11 and runs (the choice itself is
    // PlatformChoiceTest's; this is the whole program in such a session).
    const qsizetype before = registeredItems().size();
    // DISPLAY is inherited from the system environment, so with a Wayland socket that does not
    // exist, registering a tray item can only happen over X11.
    Tamb tamb({{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-tamb-test-none")},
               {QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")}});
    ASSERT_TRUE(tamb.process().waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return registeredItems().size() > before; }, patience)) << "no tray item registered";
    EXPECT_EQ(tamb.process().state(), QProcess::Running);
}

TEST(Startup, AnEmptyPanelCycleSwitchRunsTheCycle)
{
    // An empty value still sets the variable, which is the case under test.
    Tamb tamb({{QStringLiteral("TAMB_DEBUG_PANEL_CYCLE"), QString()}});
    ASSERT_TRUE(tamb.process().waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return !tamb.lines(QStringLiteral("panel open: ")).isEmpty(); }, patience));
    QDir().mkpath(QStringLiteral(TAMB_UI_IMAGES_DIR));
    // A screenshot of the open panel is saved for inspection; whether saving succeeds is not
    // checked.
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(TAMB_UI_IMAGES_DIR "/startup-cycle-open.png"));
    ASSERT_TRUE(waitFor([&] { return !tamb.lines(QStringLiteral("panel reopen: ")).isEmpty(); }, patience));
    const QStringList lines = tamb.lines(QStringLiteral("panel "));
    // Exactly five lines, one per step in order; each frame has width 340.0, and only the fourth,
    // close, reports open=false.
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    const char *steps[] = {"open", "detail", "back", "close", "reopen"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("panel %1: (").arg(QLatin1String(steps[i]))))
            << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(QStringLiteral(", 340.0, "))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith(i == 3 ? QStringLiteral(" open=false") : QStringLiteral(" open=true")))
            << lines[i].toStdString();
    }
}

} // namespace
