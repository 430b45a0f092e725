// What the panel costs: building it and rendering it into an image with 10 and 100 agents, and
// the resident memory of a process with the interface loaded once the panel is closed again.
//
//   ./bench/tamb_bench_ui          offscreen; the memory with the panel closed, then the panel
//                                  built and rendered with 10 and 100 agents
#include "ControllerRig.h"
#include "Resident.h"

#include "ui/panel/PanelNavigation.h"
#include "ui/panel/PanelView.h"
#include "ui/tools/Snapshot.h"

#include <QApplication>
#include <QFile>
#include <QFont>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace tamb;
using tamb::test::ControllerRig;

namespace {

// `agents` companion blocks in every state, some with a message and subagents.
void fill(ControllerRig &rig, int agents)
{
    static const ProgramState states[] = {ProgramState::working, ProgramState::blocked, ProgramState::done,
                                          ProgramState::idle, ProgramState::error};
    rig.vek->onUpdate(VekUpdate::connected());
    for (int i = 0; i < agents; ++i) {
        const std::string block = "B" + std::to_string(i);
        VekStatus status;
        status.state = states[i % 5];
        status.app = "builder";
        status.title = "agent " + std::to_string(i);
        if (i % 3 == 0)
            status.message = "Waiting on the test run of the parser, then the formatter";
        if (status.state == ProgramState::working && i % 2 == 0)
            status.progress = i % 100;
        rig.vek->onUpdate(VekUpdate::status(block, status));
        if (i % 4 == 0) {
            for (int c = 0; c < 2; ++c) {
                VekStatus child;
                child.recordID = "task/" + std::to_string(c);
                child.state = ProgramState::working;
                child.title = "subtask " + std::to_string(c);
                rig.vek->onUpdate(VekUpdate::status(block, child));
            }
        }
    }
}

// The interface loaded (a QApplication with fonts), an engine with 10 agents, and one panel shown
// and closed again: what stays resident while the panel is closed. It runs first, before the
// rendering benchmarks leave their allocations behind; the process also holds the benchmark
// library and the engine's fakes, so the tamb executable itself is a little smaller.
void BM_ResidentWithPanelClosed(benchmark::State &state)
{
    ControllerRig rig;
    rig.controller->start();
    fill(rig, 10);
    {
        PanelNavigation navigation;
        auto panel = std::make_unique<PanelView>(*rig.controller, navigation, true);
        panel->setAttribute(Qt::WA_DontShowOnScreen);
        panel->show();
        QCoreApplication::processEvents();
        panel->hide();
    }
    QCoreApplication::processEvents();
    for (auto _ : state)
        benchmark::DoNotOptimize(residentKilobytes());
    state.counters["rss_MB"] = static_cast<double>(residentKilobytes()) / 1024.0;
}
BENCHMARK(BM_ResidentWithPanelClosed)->Iterations(1);

void BM_BuildAndRenderPanel(benchmark::State &state)
{
    ControllerRig rig;
    rig.controller->start();
    fill(rig, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PanelNavigation navigation;
        const QImage image = renderPanelImage(*rig.controller, navigation);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["rows"] = static_cast<double>(rig.controller->rows().size());
}
BENCHMARK(BM_BuildAndRenderPanel)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The building alone: the views made and laid out, nothing painted.
void BM_BuildPanel(benchmark::State &state)
{
    ControllerRig rig;
    rig.controller->start();
    fill(rig, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PanelNavigation navigation;
        PanelView panel(*rig.controller, navigation, false);
        benchmark::DoNotOptimize(panel.sizeHint());
    }
}
BENCHMARK(BM_BuildPanel)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
