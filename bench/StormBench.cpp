// What a storm of records costs: companion subagents arriving all at once from the watcher, and
// thousands of session files that keep changing.
//
//   ./bench/tamb_bench_storm                      every case below, each in a fresh process
//   ./bench/tamb_bench_storm --subagents=N        N subagents in 10 blocks from the (stand-in)
//                                                 watcher, headless: time until all are taken in,
//                                                 CPU, bytes written, peak memory
//       add --panel                               the same with the panel open (offscreen), and the
//                                                 longest the event loop was kept from a 10 ms timer
//   ./bench/tamb_bench_storm --churn-seconds=S    5,000 session files, five of them flipping between
//                                                 busy and idle every 0.5 s: bytes written a minute
//                                                 and the size of events.log (add --panel: with the
//                                                 panel open)
//
// The watcher is the tests' stand-in (tests/app/vek/fake-vek), which prints its lines file at once,
// as a companion does when a tool spawns many subagents; the rest of the engine runs on the fakes
// of the engine's tests, files in a temporary home.
#include "ControllerRig.h"
#include "Resident.h"
#include "Stalls.h"

#include "support/VekLines.h"
#include "support/WaitFor.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/panel/PanelView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace tamb;
using namespace std::chrono_literals;
using tamb::test::ControllerRig;
using tamb::test::waitFor;
using tamb::test::writeFile;

namespace {

constexpr int blocks = 10;

// Bytes this process handed to write(2) so far: every file it wrote, whatever the file system.
long long bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A working subagent of block `block`, as the watch script prints it.
std::string subagentLine(int block, int index)
{
    return test::vekLine::statusChanged("s1", "block-" + std::to_string(block), "agent/sub-" + std::to_string(index),
                                        R"({"state":"working","app":"claude-code","title":"subagent )"
                                            + std::to_string(index) + R"("})");
}

int subagents(int count, bool panelOpen)
{
    ControllerRig rig;
    if (!QFile::link(QStringLiteral(TAMB_TESTS_DIR "/app/vek/fake-vek"),
                     QString::fromStdString(rig.path("no-such-vek"))))
        return 1;
    writeFile(rig.path("version.out"), "");
    std::string lines = test::vekLine::ready() + "\n";
    lines.reserve(static_cast<size_t>(count) * 300);
    for (int i = 0; i < count; ++i)
        lines += subagentLine(i % blocks, i) + "\n";
    writeFile(rig.path("watch.lines"), lines);

    Controller &controller = *rig.controller;
    PanelNavigation navigation;
    std::unique_ptr<PanelView> panel;
    if (panelOpen) {
        panel = std::make_unique<PanelView>(controller, navigation, true);
        panel->setAttribute(Qt::WA_DontShowOnScreen);
        panel->show();
        QCoreApplication::processEvents();
    }

    const long long bytesAtStart = bytesWritten();
    const double cpuAtStart = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    controller.start();
    // From the end of start(), which runs the sleep-settings command and waits for it.
    Stalls stalls;
    const bool all = waitFor([&] { return controller.store().records().size() >= static_cast<size_t>(count); }, 600s);
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The files are written a moment later, once for the burst's end: counted too.
    tamb::test::processEventsFor(1s);
    const double cpu = cpuSeconds() - cpuAtStart;
    const long long bytes = bytesWritten() - bytesAtStart;
    controller.stop();

    const auto size = [](const std::string &file) { return QFileInfo(QString::fromStdString(file)).size(); };
    std::printf("%6d subagents, %-8s %s in %7.2f s, CPU %7.2f s, written %9.0f kB, peak memory %6.1f MB, "
                "longest stall %5lld ms, state.txt %lld B, events.log %lld B, rows %zu\n",
                count, panelOpen ? "panel" : "headless", all ? "taken in" : "NOT ALL", seconds, cpu, bytes / 1e3,
                peakResidentKilobytes() / 1024.0, static_cast<long long>(stalls.longest),
                static_cast<long long>(size(rig.stateFile())), static_cast<long long>(size(rig.eventLogFile())),
                controller.rows().size());
    return all ? 0 : 1;
}

int churn(int seconds, bool panelOpen)
{
    constexpr int files = 5000;
    ControllerRig rig;
    const auto sessionBytes = [](int pid, bool busy) {
        return R"({"pid": )" + std::to_string(pid) + R"(, "sessionId": "s-)" + std::to_string(pid)
            + R"(", "cwd": "/home/u/src/project-)" + std::to_string(pid) + R"(", "status": ")"
            + (busy ? "busy" : "idle") + "\"}";
    };
    for (int i = 0; i < files; ++i) {
        rig.liveness->alive.insert(10'000 + i);
        rig.writeSession(std::to_string(i) + ".json", sessionBytes(10'000 + i, false));
    }
    Controller &controller = *rig.controller;
    controller.start();
    PanelNavigation navigation;
    std::unique_ptr<PanelView> panel;
    if (panelOpen) {
        panel = std::make_unique<PanelView>(controller, navigation, true);
        panel->setAttribute(Qt::WA_DontShowOnScreen);
        panel->show();
        QCoreApplication::processEvents();
    }

    const long long bytesAtStart = bytesWritten();
    const double cpuAtStart = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    int flips = 0;
    int lists = 0;
    while (clock.elapsed() < seconds * 1000LL) {
        for (int k = 0; k < 5; ++k, ++flips) {
            const int i = (flips * 7919) % files;
            rig.writeSession(std::to_string(i) + ".json", sessionBytes(10'000 + i, (flips / files) % 2 == 0));
        }
        rig.sessionsChanged();
        ++lists;
        tamb::test::processEventsFor(500ms);
    }
    const double wall = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuAtStart;
    // The bench's own writes of the session files are no part of what tamb writes.
    const long long ownWrites =
        static_cast<long long>(flips) * static_cast<long long>(sessionBytes(15'000, false).size());
    const long long bytes = bytesWritten() - bytesAtStart - ownWrites;
    const auto size = [](const std::string &file) { return QFileInfo(QString::fromStdString(file)).size(); };
    std::printf(
        "%d session files churning, %-8s for %.0f s (%d lists): written %.1f MB a minute, CPU %.1f %% of a core, "
        "events.log %lld B, state.txt %lld B\n",
        files, panelOpen ? "panel" : "headless", wall, lists, bytes / 1e6 * 60 / wall, 100 * cpu / wall,
        static_cast<long long>(size(rig.eventLogFile())), static_cast<long long>(size(rig.stateFile())));
    return 0;
}

// Each case in a process of its own, so that peak memory is that case's.
int all(const char *self)
{
    int failures = 0;
    const auto run = [&](QStringList arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QString::fromLocal8Bit(self), arguments);
        process.waitForFinished(-1);
        failures += process.exitCode() != 0;
    };
    for (const bool panel : {false, true})
        for (const int count : {1000, 5000, 10000})
            run(panel ? QStringList{QStringLiteral("--subagents=%1").arg(count), QStringLiteral("--panel")}
                      : QStringList{QStringLiteral("--subagents=%1").arg(count)});
    run({QStringLiteral("--churn-seconds=60")});
    run({QStringLiteral("--churn-seconds=60"), QStringLiteral("--panel")});
    return failures;
}

} // namespace

int main(int argc, char **argv)
{
    int count = 0;
    int churnSeconds = 0;
    bool panel = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--subagents=", 12) == 0)
            count = std::atoi(argv[i] + 12);
        else if (std::strncmp(argv[i], "--churn-seconds=", 16) == 0)
            churnSeconds = std::atoi(argv[i] + 16);
        else if (std::strcmp(argv[i], "--panel") == 0)
            panel = true;
    }
    if (panel) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return count > 0 ? subagents(count, true) : churn(churnSeconds, true);
    }
    QCoreApplication app(argc, argv);
    if (count > 0)
        return subagents(count, false);
    if (churnSeconds > 0)
        return churn(churnSeconds, false);
    return all(argv[0]);
}
