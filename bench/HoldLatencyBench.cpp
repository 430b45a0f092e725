// How long a busy session takes to become an inhibitor, end to end, side by side with the simplest
// peer: the real tamb executable and a small python holder (`--peer=PATH`, by default
// ../shared/peers/python-holder.py beside the source tree) on the same private buses, logind from
// python-dbusmock on the system bus, a session bus with no desktop service (so every desktop
// inhibitor is asked in vain), each watching its own session directory.
//
//   ./bench/tamb_bench_hold                      40 flips each of the tamb built with this tree
//   ./bench/tamb_bench_hold --flips=100 --tamb=PATH --peer=PATH
//   ./bench/tamb_bench_hold --before=PATH         and of another build in the same run
//
// Flips alternate between tamb and the peer, and between a file renamed into place and one
// rewritten in place. Each flip writes "busy" and waits until logind lists the holder's inhibitor,
// then writes "idle" and waits until it is gone. Flips are spaced by more than the session watch's
// coalescing window, so the figure is the path from the file to the inhibitor, not the wait for a
// window.
#include "DesktopMocks.h"
#include "SideBySide.h"
#include "TestBuses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>

using namespace tamb::testing;
using namespace tamb::bench;

namespace {

int flips = 40;
QString tambExecutable = QStringLiteral(TAMB_EXECUTABLE);
QString peerGiven;
QString beforeExecutable;

bool holds(MockService &logind, const std::string &who, const std::string &why)
{
    for (const LogindEntry &entry : logindInhibitors(logind)) {
        if (entry.who == who && (why.empty() || entry.why == why))
            return true;
    }
    return false;
}

// Polls as fast as the mock answers; returns the milliseconds until `condition`, or -1 after 10 s.
template<typename Condition>
double millisecondsUntil(const QElapsedTimer &since, Condition condition)
{
    while (!condition()) {
        if (since.elapsed() > 10000)
            return -1;
    }
    return static_cast<double>(since.nsecsElapsed()) / 1e6;
}

struct Holder {
    const char *name;
    std::string who, why;
    SessionFile file;
    std::vector<double> held, released;
};

void print(const Holder &holder)
{
    std::printf("  %-5s busy -> listed: min %6.2f  median %6.2f  p90 %6.2f  max %6.2f   "
                "idle -> gone: median %6.2f  p90 %6.2f\n",
                holder.name, percentile(holder.held, 0), percentile(holder.held, 0.5), percentile(holder.held, 0.9),
                percentile(holder.held, 1), percentile(holder.released, 0.5), percentile(holder.released, 0.9));
}

TEST(HoldLatency, FromSessionFileToLogindInhibitor)
{
    auto logind = startLogind();
    QTemporaryDir home;
    QTemporaryDir beforeHome;
    QTemporaryDir peerHome;
    const QString peer = peerScript(peerGiven);

    std::vector<Holder> holders;
    holders.push_back({"tamb",
                       "tamb",
                       "tamb: claude-code working",
                       SessionFile(home.filePath(QStringLiteral(".claude/sessions")), home.path()),
                       {},
                       {}});
    // Both builds name their inhibitor alike; only the one flipping holds one.
    if (!beforeExecutable.isEmpty())
        holders.push_back({"before",
                           "tamb",
                           "tamb: claude-code working",
                           SessionFile(beforeHome.filePath(QStringLiteral(".claude/sessions")), beforeHome.path()),
                           {},
                           {}});
    if (!peer.isEmpty())
        holders.push_back(
            {"peer", "peer", "", SessionFile(peerHome.filePath(QStringLiteral("sessions")), peerHome.path()), {}, {}});
    else
        std::printf("no peer script found (give --peer=PATH): tamb alone\n");
    for (const Holder &holder : holders)
        holder.file.write("idle", false);

    QProcess tamb;
    startTamb(tamb, tambExecutable, home.path());
    ASSERT_TRUE(tamb.waitForStarted(10000));
    QProcess before;
    if (!beforeExecutable.isEmpty()) {
        startTamb(before, beforeExecutable, beforeHome.path());
        ASSERT_TRUE(before.waitForStarted(10000));
    }
    QProcess python;
    if (!peer.isEmpty()) {
        startPeer(python, peer, peerHome.filePath(QStringLiteral("sessions")));
        ASSERT_TRUE(python.waitForStarted(10000));
    }
    // Started and settled: the first scans have seen the idle sessions.
    QThread::msleep(1500);
    const std::string loadBefore = loadAverage();

    for (int i = 0; i < flips; ++i) {
        const bool inPlace = i % 2 == 1;
        for (Holder &holder : holders) {
            QElapsedTimer clock;
            clock.start();
            holder.file.write("busy", inPlace);
            const double hold = millisecondsUntil(clock, [&] { return holds(*logind, holder.who, holder.why); });
            ASSERT_GE(hold, 0) << holder.name << ": no inhibitor after flip " << i;
            holder.held.push_back(hold);
            QThread::msleep(700);

            clock.start();
            holder.file.write("idle", inPlace);
            const double release = millisecondsUntil(clock, [&] { return !holds(*logind, holder.who, ""); });
            ASSERT_GE(release, 0) << holder.name << ": inhibitor kept after flip " << i;
            holder.released.push_back(release);
            QThread::msleep(700);
        }
    }
    for (QProcess *process : {&tamb, &before}) {
        process->terminate();
        process->waitForFinished(10000);
    }
    python.kill();
    python.waitForFinished(10000);

    std::printf("%d flips each, alternating, half renamed into place, half rewritten in place;\n"
                "ms from the file written to logind's list changed (load %s before, %s after):\n",
                flips, loadBefore.c_str(), loadAverage().c_str());
    for (const Holder &holder : holders)
        print(holder);
    for (const Holder &holder : holders) {
        if (!peer.isEmpty() && std::string(holder.name) != "peer")
            std::printf("  %s / peer, medians: x%.2f\n", holder.name,
                        percentile(holder.held, 0.5) / std::max(0.001, percentile(holders.back().held, 0.5)));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--flips=", 8) == 0)
            flips = std::max(1, std::atoi(argv[i] + 8));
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
