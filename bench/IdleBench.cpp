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
#include "DesktopMocks.h"
#include "SideBySide.h"
#include "TestBuses.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>


#include <cstring>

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

TEST(Idle, HoldingForOneSession)
{
    auto logind = startLogind();
    QTemporaryDir home;
    QTemporaryDir beforeHome;
    QTemporaryDir peerHome;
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
