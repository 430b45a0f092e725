// What holding costs while nothing happens, side by side with the simplest peer: the real tamb
// executable, headless, holding for one busy session on private buses (logind from python-dbusmock,
// a session bus with no desktop service, no companion tool), and the python holder of
// ../shared/peers/python-holder.py holding for its own busy file in the same run.
//
//   ./bench/tamb_bench_idle                       5 one-minute windows
//   ./bench/tamb_bench_idle --windows=10 --seconds=60 --tamb=PATH --peer=PATH
//   ./bench/tamb_bench_idle --before=PATH         and another build in the same run
//
// Each window counts the voluntary context switches of the main thread (/proc/PID/status) and of
// all threads (/proc/PID/task/*/status), and the CPU time all threads ran (/proc/PID/task/*/schedstat),
// and prints them per minute: min / median / max over the windows.
//
//   ./bench/tamb_bench_idle --gtest_filter=Idle.EngineWakeUps*
//                                                 the engine in this process instead, holding on the
//                                                 same buses: its thread's voluntary switches a minute
//                                                 (getrusage), and every timer that woke it, by kind
//   ./bench/tamb_bench_idle --gtest_filter=Idle.EngineWakeUpsWhileFiles*
//                                                 the same while files are made and removed 20 times a
//                                                 second in the home, its ".claude" and the directory
//                                                 above the home
#include "DesktopMocks.h"
#include "SideBySide.h"
#include "TestBuses.h"
#include "TimerCount.h"

#include "app/Controller.h"
#include "app/LinuxEngine.h"
#include "platform/Paths.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace tamb::testing;
using namespace tamb::bench;

namespace {

int windows = 5;
int windowSeconds = 60;
QString tambExecutable = QStringLiteral(TAMB_EXECUTABLE);
QString peerGiven;
QString beforeExecutable;

long long switchesIn(const QString &statusFile)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(24).trimmed().toLongLong();
    return 0;
}

struct Sample {
    long long mainSwitches = 0;
    long long allSwitches = 0;
    double cpuSeconds = 0;
};

// Nanoseconds a thread has run, from the scheduler's own account (exact, where /proc/PID/stat counts
// whole clock ticks).
long long runNanoseconds(const QString &schedstatFile)
{
    QFile schedstat(schedstatFile);
    if (!schedstat.open(QIODevice::ReadOnly))
        return 0;
    return schedstat.readAll().split(' ').value(0).toLongLong();
}

Sample sample(qint64 pid)
{
    Sample s;
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    s.mainSwitches = switchesIn(proc + QStringLiteral("/status"));
    long long nanoseconds = 0;
    for (const QString &task : QDir(proc + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        s.allSwitches += switchesIn(proc + QStringLiteral("/task/") + task + QStringLiteral("/status"));
        nanoseconds += runNanoseconds(proc + QStringLiteral("/task/") + task + QStringLiteral("/schedstat"));
    }
    s.cpuSeconds = static_cast<double>(nanoseconds) / 1e9;
    return s;
}

struct Figures {
    const char *name;
    qint64 pid;
    std::vector<double> mainPerMinute, allPerMinute, cpuPercent;
    Sample last;
};

void print(const Figures &f)
{
    const auto row = [](const char *what, const std::vector<double> &values, const char *format) {
        std::printf("    %-34s min ", what);
        std::printf(format, percentile(values, 0));
        std::printf("  median ");
        std::printf(format, percentile(values, 0.5));
        std::printf("  max ");
        std::printf(format, percentile(values, 1));
        std::printf("\n");
    };
    std::printf("  %s:\n", f.name);
    row("voluntary switches/min, main thread", f.mainPerMinute, "%6.1f");
    row("voluntary switches/min, all threads", f.allPerMinute, "%6.1f");
    row("CPU, % of a core", f.cpuPercent, "%6.3f");
}

// Each home sits where a user's does, not in the temporary directory: a build run for comparison
// (--before) may watch every directory on the way to the session directory for its entries, and the
// files a build makes in /tmp meanwhile would wake it.
QString homeTemplate()
{
    return QDir::home().filePath(QStringLiteral(".tamb-bench-XXXXXX"));
}

TEST(Idle, HoldingForOneSession)
{
    auto logind = startLogind();
    QTemporaryDir home(homeTemplate());
    QTemporaryDir beforeHome(homeTemplate());
    QTemporaryDir peerHome(homeTemplate());
    const QString peer = peerScript(peerGiven);

    SessionFile(home.filePath(QStringLiteral(".claude/sessions")), home.path()).write("busy", false);
    QProcess tamb;
    startTamb(tamb, tambExecutable, home.path());
    ASSERT_TRUE(tamb.waitForStarted(10000));
    std::vector<Figures> figures{{"tamb", tamb.processId(), {}, {}, {}, {}}};
    QProcess before;
    if (!beforeExecutable.isEmpty()) {
        SessionFile(beforeHome.filePath(QStringLiteral(".claude/sessions")), beforeHome.path()).write("busy", false);
        startTamb(before, beforeExecutable, beforeHome.path());
        ASSERT_TRUE(before.waitForStarted(10000));
        figures.push_back({"before", before.processId(), {}, {}, {}, {}});
    }

    QProcess python;
    if (!peer.isEmpty()) {
        SessionFile(peerHome.filePath(QStringLiteral("sessions")), peerHome.path()).write("busy", false);
        startPeer(python, peer, peerHome.filePath(QStringLiteral("sessions")));
        ASSERT_TRUE(python.waitForStarted(10000));
        figures.push_back({"peer", python.processId(), {}, {}, {}, {}});
    } else {
        std::printf("no peer script found (give --peer=PATH): tamb alone\n");
    }
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<LogindEntry> held = logindInhibitors(*logind);
        return held.size() == figures.size();
    })) << "not holding";
    // Past start-up: the first heartbeat has run.
    QThread::sleep(35);
    const std::string loadBefore = loadAverage();

    for (Figures &f : figures)
        f.last = sample(f.pid);
    for (int w = 0; w < windows; ++w) {
        QThread::sleep(static_cast<unsigned long>(windowSeconds));
        const double perMinute = 60.0 / windowSeconds;
        for (Figures &f : figures) {
            const Sample now = sample(f.pid);
            f.mainPerMinute.push_back(static_cast<double>(now.mainSwitches - f.last.mainSwitches) * perMinute);
            f.allPerMinute.push_back(static_cast<double>(now.allSwitches - f.last.allSwitches) * perMinute);
            f.cpuPercent.push_back((now.cpuSeconds - f.last.cpuSeconds) * 100.0 / windowSeconds);
            f.last = now;
        }
    }
    EXPECT_EQ(logindInhibitors(*logind).size(), figures.size()) << "a holder let go";
    for (QProcess *process : {&tamb, &before}) {
        process->terminate();
        process->waitForFinished(10000);
    }
    python.kill();
    python.waitForFinished(10000);

    std::printf("idle, holding for one session, %d windows of %d s (load %s before, %s after):\n", windows,
                windowSeconds, loadBefore.c_str(), loadAverage().c_str());
    for (const Figures &f : figures)
        print(f);
}

// Voluntary context switches and CPU seconds of the calling thread, or of the whole process.
Sample usageOf(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {usage.ru_nvcsw, usage.ru_nvcsw, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// The engine holding for one session in this process, its home at `home`, without a process or a
// peer beside it: what each window costs its thread, and which timers woke it. The windows run after
// the first heartbeat, as the executable's do.
void measureEngineWakeUps(const QString &home, const char *title)
{
    auto logind = startLogind();
    const QDir homeDirectory(home);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), homeDirectory.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), homeDirectory.filePath(QStringLiteral("cache")));
    const tamb::Paths paths(environment);
    SessionFile(QString::fromStdString(paths.claudeSessionsDirectory()), home).write("busy", false);
    // Read by the engine's parts as the executable reads them: before the first connection is made.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", buses().address(Bus::System).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", buses().address(Bus::Session).toUtf8());
    qputenv("TAMB_VEK", homeDirectory.filePath(QStringLiteral("no-vek")).toUtf8());

    tamb::Controller controller(tamb::makeLinuxControllerParts(paths));
    controller.start();
    ASSERT_TRUE(waitUntil([&] { return logindInhibitors(*logind).size() == 1; })) << "not holding";

    QEventLoop loop;
    QTimer window;
    window.setObjectName(QStringLiteral("bench"));
    window.setSingleShot(true);
    QObject::connect(&window, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto run = [&](int seconds) {
        window.start(seconds * 1000);
        loop.exec();
    };
    run(35);

    int wakeups = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakeups; });
    TimerCount timers;
    QCoreApplication::instance()->installEventFilter(&timers);
    Figures figures{"engine's thread (all threads: this whole process)", 0, {}, {}, {}, {}};
    const double perMinute = 60.0 / windowSeconds;
    for (int w = 0; w < windows; ++w) {
        const Sample main = usageOf(RUSAGE_THREAD);
        const Sample all = usageOf(RUSAGE_SELF);
        run(windowSeconds);
        figures.mainPerMinute.push_back(static_cast<double>(usageOf(RUSAGE_THREAD).mainSwitches - main.mainSwitches)
                                        * perMinute);
        figures.allPerMinute.push_back(static_cast<double>(usageOf(RUSAGE_SELF).allSwitches - all.allSwitches)
                                       * perMinute);
        figures.cpuPercent.push_back((usageOf(RUSAGE_THREAD).cpuSeconds - main.cpuSeconds) * 100.0 / windowSeconds);
    }
    QCoreApplication::instance()->removeEventFilter(&timers);
    EXPECT_EQ(logindInhibitors(*logind).size(), 1u) << "the engine let go";
    controller.stop();

    const double minutes = windows * windowSeconds / 60.0;
    std::printf("engine in this process, %s, %d windows of %d s:\n", title, windows, windowSeconds);
    print(figures);
    std::printf("    event-loop wake-ups/min (the windows' own end among them): %.1f\n", wakeups / minutes);
    std::printf("    timers that fired, a minute:\n");
    for (const auto &[name, count] : timers.fires)
        std::printf("      %6.1f  %s\n", count / minutes, name.c_str());
}

TEST(Idle, EngineWakeUpsWhileHolding)
{
    QTemporaryDir home(homeTemplate());
    measureEngineWakeUps(home.path(), "idle, holding for one session");
}

// Makes and removes a file in each of some directories, `perSecond` times a second each, on a thread
// of its own, as editors and shells do in a home folder all day.
class Churn {
public:
    Churn(std::vector<std::string> directories, int perSecond)
        : directories_(std::move(directories)), period_(std::chrono::microseconds(1000000 / perSecond)),
          thread_([this] { run(); })
    {
    }
    ~Churn()
    {
        stop_ = true;
        thread_.join();
    }

    Churn(const Churn &) = delete;
    Churn &operator=(const Churn &) = delete;

private:
    void run()
    {
        const auto name = [](const std::string &directory, long n) {
            return directory + "/.churn-" + std::to_string(n);
        };
        auto next = std::chrono::steady_clock::now();
        long n = 0;
        for (; !stop_; ++n) {
            for (const std::string &directory : directories_) {
                if (FILE *file = std::fopen(name(directory, n).c_str(), "w")) {
                    std::fputs("x", file);
                    std::fclose(file);
                }
                std::remove(name(directory, n - 1).c_str());
            }
            next += period_;
            std::this_thread::sleep_until(next);
        }
        for (const std::string &directory : directories_)
            std::remove(name(directory, n - 1).c_str());
    }

    std::vector<std::string> directories_;
    std::chrono::microseconds period_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Files made and removed beside the session directory's path, 20 times a second in each of the home,
// its ".claude" and the directory above the home: none of it is the engine's business. The whole
// process's figure counts the thread that makes the files too (1,200 a minute).
TEST(Idle, EngineWakeUpsWhileFilesComeAndGoBesideThePath)
{
    QTemporaryDir above(homeTemplate());
    const QString home = above.filePath(QStringLiteral("home"));
    const QString claude = home + QStringLiteral("/.claude");
    ASSERT_TRUE(QDir().mkpath(claude));
    const Churn churn({above.path().toStdString(), home.toStdString(), claude.toStdString()}, 20);
    measureEngineWakeUps(home, "holding for one session, files made and removed beside the path 20 times a second");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--windows=", 10) == 0)
            windows = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            windowSeconds = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--tamb=", 7) == 0)
            tambExecutable = QString::fromLocal8Bit(argv[i] + 7);
        else if (std::strncmp(argv[i], "--peer=", 7) == 0)
            peerGiven = QString::fromLocal8Bit(argv[i] + 7);
        else if (std::strncmp(argv[i], "--before=", 9) == 0)
            beforeExecutable = QString::fromLocal8Bit(argv[i] + 9);
    }
    ::testing::AddGlobalTestEnvironment(new TestBuses);
    return RUN_ALL_TESTS();
}
