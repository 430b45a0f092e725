// How long a busy session takes to become an inhibitor, end to end: the real tamb executable on
// private buses, logind from python-dbusmock on the system bus, a session bus with no desktop
// service (so every desktop inhibitor is asked in vain), a Claude session file flipped between busy
// and idle.
//
//   ./bench/tamb_bench_hold                      40 flips of the tamb built with this tree
//   ./bench/tamb_bench_hold --flips=100 --tamb=PATH
//
// Each flip writes "busy" and waits until logind lists tamb's inhibitor, then writes "idle" and
// waits until it is gone. Flips are spaced by more than the session watch's coalescing window, so
// the figure is the path from the file to the inhibitor, not the wait for a window.
#include "DesktopMocks.h"
#include "TestBuses.h"
#include "fakes/FakeExecutables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace tamb::testing;

namespace {

int flips = 40;
QString tambExecutable = QStringLiteral(TAMB_EXECUTABLE);

const std::string holdingName = "tamb: claude-code working";

bool holds(MockService &logind)
{
    for (const LogindEntry &entry : logindInhibitors(logind)) {
        if (entry.why == holdingName && entry.who == "tamb")
            return true;
    }
    return false;
}

// Polls as fast as the mock answers; returns the milliseconds until `condition`, or -1 after 10 s.
template <typename Condition>
double millisecondsUntil(const QElapsedTimer &since, Condition condition)
{
    while (!condition()) {
        if (since.elapsed() > 10000)
            return -1;
    }
    return static_cast<double>(since.nsecsElapsed()) / 1e6;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

TEST(HoldLatency, FromSessionFileToLogindInhibitor)
{
    auto logind = startLogind();

    QTemporaryDir home;
    const QString sessions = home.filePath(QStringLiteral(".claude/sessions"));
    QDir().mkpath(sessions);
    const std::string file = sessions.toStdString() + "/agent.json";
    const std::string staged = home.filePath(QStringLiteral("agent.json")).toStdString();
    // Written beside the directory and renamed into it: one event, one complete file, whatever the
    // session watch does with the events of a write in place.
    const auto write = [&](const char *status) {
        tamb::test::writeFile(staged, "{\"pid\": " + std::to_string(::getpid()) + ", \"status\": \"" + status +
                                          "\", \"cwd\": \"/src/x\"}");
        if (std::rename(staged.c_str(), file.c_str()) != 0)
            std::abort();
    };
    write("idle");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), buses().address(Bus::System));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses().address(Bus::Session));
    environment.insert(QStringLiteral("TAMB_VEK"), home.filePath(QStringLiteral("no-vek")));
    QProcess tamb;
    tamb.setProcessEnvironment(environment);
    tamb.start(tambExecutable, QStringList());
    ASSERT_TRUE(tamb.waitForStarted(10000));
    // Started and settled: its first scan has seen the idle session.
    QThread::msleep(1500);

    std::vector<double> held;
    std::vector<double> released;
    for (int i = 0; i < flips; ++i) {
        QElapsedTimer clock;
        clock.start();
        write("busy");
        const double hold = millisecondsUntil(clock, [&] { return holds(*logind); });
        ASSERT_GE(hold, 0) << "no inhibitor after flip " << i;
        held.push_back(hold);
        QThread::msleep(700);

        clock.start();
        write("idle");
        const double release = millisecondsUntil(clock, [&] { return logindInhibitors(*logind).empty(); });
        ASSERT_GE(release, 0) << "inhibitor kept after flip " << i;
        released.push_back(release);
        QThread::msleep(700);
    }
    tamb.terminate();
    tamb.waitForFinished(10000);

    std::printf("%d flips, ms from the file written to logind's list changed:\n", flips);
    std::printf("  busy -> inhibitor listed:  median %6.1f  p90 %6.1f  max %6.1f\n", percentile(held, 0.5),
                percentile(held, 0.9), percentile(held, 1.0));
    std::printf("  idle -> inhibitor gone:    median %6.1f  p90 %6.1f  max %6.1f\n", percentile(released, 0.5),
                percentile(released, 0.9), percentile(released, 1.0));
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
    }
    ::testing::AddGlobalTestEnvironment(new TestBuses);
    return RUN_ALL_TESTS();
}
