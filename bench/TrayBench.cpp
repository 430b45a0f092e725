// What a click on the tray icon costs on a real X screen (Xvfb): from the click to the panel's
// first paint with 10 and 100 agents, and the resident memory over 500 openings and closings.
//
//   ./bench/tamb_bench_tray        starts its own Xvfb and session bus
#include "ControllerRig.h"
#include "Resident.h"
#include "TrayDesktop.h"
#include "fakes/FakeDesktopPorts.h"
#include "support/WaitFor.h"

#include "ui/tray/StatusItemController.h"
#include "ui/tray/TambPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace tamb;
using namespace tamb::test;

namespace {

// `agents` busy Claude sessions of live processes.
void addSessions(ControllerRig &rig, int agents)
{
    for (int i = 0; i < agents; ++i) {
        const int pid = 20000 + i;
        rig.liveness->alive.insert(pid);
        rig.writeSession(std::to_string(pid) + ".json",
                         "{\"pid\": " + std::to_string(pid) + ", \"status\": \"" + (i % 3 ? "busy" : "idle")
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

// Closes the panel and lets the closed content go.
void closeAndSettle(StatusItemController &item)
{
    item.togglePanel();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_ClickToFirstPaint(benchmark::State &state)
{
    ControllerRig rig;
    rig.controller->start();
    addSessions(rig, static_cast<int>(state.range(0)));
    StatusItemController item(*rig.controller, fakeDesktopPorts());
    PaintCounter counter;
    item.panel().installEventFilter(&counter);
    for (auto _ : state) {
        counter.paints = 0;
        QElapsedTimer clock;
        clock.start();
        item.togglePanel();
        waitFor([&] { return counter.paints > 0; }, std::chrono::seconds(30));
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        closeAndSettle(item);
    }
    state.counters["rows"] = static_cast<double>(rig.controller->rows().size());
    rig.controller->stop();
}
BENCHMARK(BM_ClickToFirstPaint)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Nothing of a closed panel may stay behind: after the first few cycles the memory stays flat.
void BM_OpenCloseMemory(benchmark::State &state)
{
    ControllerRig rig;
    rig.controller->start();
    addSessions(rig, 10);
    StatusItemController item(*rig.controller, fakeDesktopPorts());
    PaintCounter counter;
    item.panel().installEventFilter(&counter);
    long after10 = 0;
    long after500 = 0;
    for (auto _ : state) {
        for (int cycle = 1; cycle <= 500; ++cycle) {
            counter.paints = 0;
            item.togglePanel();
            waitFor([&] { return counter.paints > 0; }, std::chrono::seconds(30));
            closeAndSettle(item);
            if (cycle == 10)
                after10 = residentKilobytes();
        }
        after500 = residentKilobytes();
    }
    state.counters["rss_after_10_kB"] = static_cast<double>(after10);
    state.counters["rss_after_500_kB"] = static_cast<double>(after500);
    state.counters["growth_kB"] = static_cast<double>(after500 - after10);
    rig.controller->stop();
}
BENCHMARK(BM_OpenCloseMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    TrayDesktop desktop;
    if (!desktop.start()) {
        std::fputs("the tray benchmark needs Xvfb and dbus-daemon\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    TrayDesktop::setUpApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
