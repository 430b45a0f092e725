// The panel on a real X screen (Xvfb), as a user meets it:
//  - the first opening after start, in a fresh process each time: from the icon's activation to
//    the panel's first paint, with 10 agents, after the start-up has settled (the later openings
//    of the same process beside it);
//  - the cost of keeping the panel open while one agent works (its spinner turns): this process's
//    and the X server's CPU, and this process's voluntary context switches.
// Each figure is given as min / median / max, with the machine's load average beside it.
//
//   ./bench/tamb_bench_panel_screen        starts its own Xvfb and session bus
#include "ControllerRig.h"
#include "TrayDesktop.h"
#include "fakes/FakeDesktopPorts.h"
#include "support/WaitFor.h"

#include "ui/tray/StatusItemController.h"
#include "ui/tray/TambPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace tamb;
using namespace tamb::test;

namespace {

constexpr const char *childSwitch = "--first-open-child";
constexpr int firstOpenAgents = 10;

// `agents` Claude sessions of live processes; every third is idle, the others busy.
void addSessions(ControllerRig &rig, int agents, int busyEvery = 3)
{
    for (int i = 0; i < agents; ++i) {
        const int pid = 20000 + i;
        rig.liveness->alive.insert(pid);
        const bool busy = busyEvery > 1 ? i % busyEvery != 0 : true;
        rig.writeSession(std::to_string(pid) + ".json",
                         "{\"pid\": " + std::to_string(pid) + ", \"status\": \"" + (busy ? "busy" : "idle")
                             + "\", \"name\": \"agent " + std::to_string(i) + "\", \"cwd\": \"/src/project"
                             + std::to_string(i) + "\"}");
    }
    rig.sessionsChanged();
    waitFor([&] { return rig.controller->claudeSessions().size() == static_cast<std::size_t>(agents); },
            std::chrono::seconds(30));
}

// Counts the panel window's paints.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// From the icon's activation to the end of the panel's first paint, in ms; then closed again.
double openOnce(StatusItemController &item, PaintCounter &counter)
{
    counter.paints = 0;
    QElapsedTimer clock;
    clock.start();
    item.togglePanel();
    waitFor([&] { return counter.paints > 0; }, std::chrono::seconds(30));
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    item.togglePanel();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return ms;
}

// The child: started as tamb starts (engine first, then the status item), left alone for a
// second as a user would, then the icon is clicked. Prints the first and a later opening.
int firstOpenChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ControllerRig rig;
    rig.controller->start();
    addSessions(rig, firstOpenAgents);
    StatusItemController item(*rig.controller, fakeDesktopPorts());
    PaintCounter counter;
    item.panel().installEventFilter(&counter);
    processEventsFor(std::chrono::milliseconds(1000));
    const double first = openOnce(item, counter);
    processEventsFor(std::chrono::milliseconds(200));
    const double later = openOnce(item, counter);
    std::printf("%.3f %.3f\n", first, later);
    rig.controller->stop();
    return 0;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').front().toDouble();
}

void statistics(benchmark::State &state, const std::string &name, std::vector<double> samples)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters[name + "_min"] = samples.front();
    state.counters[name + "_median"] = samples[samples.size() / 2];
    state.counters[name + "_max"] = samples.back();
}

void BM_FirstOpenFreshProcess(benchmark::State &state)
{
    std::vector<double> first;
    std::vector<double> later;
    const double loadBefore = loadAverage();
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral("/proc/self/exe"), {QString::fromLatin1(childSwitch)});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the child did not finish");
            return;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 2) {
            state.SkipWithError("the child printed no figures");
            return;
        }
        first.push_back(figures[0].toDouble());
        later.push_back(figures[1].toDouble());
        state.SetIterationTime(first.back() / 1e3);
    }
    statistics(state, "first_ms", first);
    statistics(state, "later_ms", later);
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = loadAverage();
}
BENCHMARK(BM_FirstOpenFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// CPU seconds (user and system) of a process, from /proc.
double cpuSeconds(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The Xvfb this process started.
pid_t xServer()
{
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (stat.contains("(Xvfb)") && fields.size() > 1 && fields[1].toInt() == getpid())
            return pid;
    }
    return -1;
}

// The panel open for 10 s with one working agent: % of a core for this process and the X server,
// and voluntary context switches a minute. Several windows give min / median / max.
void BM_OpenPanelWithSpinner(benchmark::State &state)
{
    ControllerRig rig;
    rig.controller->start();
    addSessions(rig, 1, 1);
    StatusItemController item(*rig.controller, fakeDesktopPorts());
    const pid_t server = xServer();
    std::vector<double> own;
    std::vector<double> x;
    std::vector<double> switches;
    const double loadBefore = loadAverage();
    item.togglePanel();
    processEventsFor(std::chrono::milliseconds(1000));
    for (auto _ : state) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const double serverBefore = cpuSeconds(server);
        QElapsedTimer clock;
        clock.start();
        // A plain event loop: the waits of the tests poll every 10 ms, which would be measured too.
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const auto cpu = [](const rusage &usage) {
            return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        };
        own.push_back(100 * (cpu(after) - cpu(before)) / seconds);
        x.push_back(100 * (cpuSeconds(server) - serverBefore) / seconds);
        switches.push_back(static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) * 60 / seconds);
        state.SetIterationTime(seconds);
    }
    item.togglePanel();
    statistics(state, "tamb_pct", own);
    statistics(state, "x_pct", x);
    statistics(state, "vcsw_per_min", switches);
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = loadAverage();
    rig.controller->stop();
}
BENCHMARK(BM_OpenPanelWithSpinner)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], childSwitch) == 0)
        return firstOpenChild(argc, argv);
    TrayDesktop desktop;
    if (!desktop.start()) {
        std::fputs("the panel benchmark needs Xvfb and dbus-daemon\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    TrayDesktop::setUpApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
