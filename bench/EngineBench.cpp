// What one decision pass costs when nothing changed, and what an idle engine costs.
//
//   ./bench/tamb_bench_engine                    one unchanged pass with 10, 100 and 1,000 records
//   ./bench/tamb_bench_engine --idle-seconds=60  CPU time and event-loop wakeups of an idle engine
//                                                on the real Linux parts, files in a temporary home
//       add --settings-by-command                the sleep settings from `systemctl is-enabled`
//                                                instead of the unit directories, to compare
//   ./bench/tamb_bench_engine --unchanged-passes=1000
//                                                1,000 unchanged passes with 100 records and
//                                                nothing else, for a steady instruction count:
//       valgrind --tool=callgrind --toggle-collect='*runUnchangedPasses*' ./bench/tamb_bench_engine ...
#include "ControllerRig.h"
#include "TimerCount.h"

#include "app/ClaudeSessionMonitor.h"
#include "app/LidGuard.h"
#include "app/LinuxEngine.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxCommandProfile.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using namespace tamb;
using tamb::test::ControllerRig;

namespace {

VekStatus companionStatus(int index)
{
    static const ProgramState states[] = {ProgramState::working, ProgramState::blocked, ProgramState::done,
                                          ProgramState::idle};
    VekStatus status;
    status.recordID = index % 3 == 0 ? std::string() : "task/" + std::to_string(index);
    status.state = states[index % 4];
    status.app = "builder";
    status.title = "build " + std::to_string(index);
    if (status.state == ProgramState::blocked)
        status.kind = "question";
    status.ownerPID = 20'000 + index;
    return status;
}

// A controller holding `records` records: six in ten from the companion terminal, four in ten from
// Claude session files (one in five of them remote), plus a manual hold.
void fill(ControllerRig &rig, int records)
{
    const int claude = records * 4 / 10;
    const int companion = records - claude;
    for (int i = 0; i < claude; ++i) {
        const int pid = 10'000 + i;
        rig.liveness->alive.insert(pid);
        rig.writeSession("s-" + std::to_string(pid) + ".json",
                         R"({"pid": )" + std::to_string(pid) + R"(, "sessionId": "id-)" + std::to_string(pid)
                             + R"(", "cwd": "/home/u/src/p)" + std::to_string(i) + R"(", "status": ")"
                             + (i % 2 ? "busy" : "idle") + "\""
                             + (i % 5 == 0 ? R"(, "bridgeSessionId": "b-)" + std::to_string(pid) + "\"" : "") + "}");
    }
    rig.controller->start();
    rig.sessionsChanged();
    for (int i = 0; i < companion; ++i) {
        rig.liveness->alive.insert(20'000 + i);
        rig.vek->onUpdate(VekUpdate::status("block-" + std::to_string(i / 3), companionStatus(i)));
    }
    rig.controller->holdManually(3600);
}

void BM_EvaluateUnchanged(benchmark::State &state)
{
    ControllerRig rig;
    fill(rig, static_cast<int>(state.range(0)));
    Controller &controller = *rig.controller;
    controller.evaluate();

    // A pass that finds the same state writes nothing: the file stays gone.
    const QString stateFile = QString::fromStdString(rig.stateFile());
    if (!QFile::remove(stateFile)) {
        state.SkipWithError("the first passes wrote no state file");
        return;
    }
    for (auto _ : state)
        controller.evaluate();
    if (QFileInfo::exists(stateFile))
        state.SkipWithError("an unchanged pass wrote the state file");
    state.counters["records"] = static_cast<double>(controller.decision().verdicts.size());
    state.counters["rows"] = static_cast<double>(controller.rows().size());
}
BENCHMARK(BM_EvaluateUnchanged)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The part of the pass that builds the text it compares with the last one written.
void BM_StateDescription(benchmark::State &state)
{
    ControllerRig rig;
    fill(rig, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.controller->stateDescription());
}
BENCHMARK(BM_StateDescription)->Arg(100)->Unit(benchmark::kMicrosecond);

// Only the passes, so that an instruction count over this function divided by `passes` is the cost of
// one unchanged pass.
[[gnu::noinline]] void runUnchangedPasses(Controller &controller, int passes)
{
    for (int i = 0; i < passes; ++i)
        controller.evaluate();
}

int unchangedPasses(int passes)
{
    ControllerRig rig;
    fill(rig, 100);
    rig.controller->evaluate();
    runUnchangedPasses(*rig.controller, passes);
    std::printf("%d unchanged passes over %zu records\n", passes, rig.controller->decision().verdicts.size());
    return 0;
}

// CPU time of this process, or of its finished children (the commands the engine runs).
double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The engine on the real Linux parts, left alone: every wakeup of the event loop, every timer that
// fired, and the CPU time, from the end of start() on.
int idle(std::chrono::seconds duration, bool settingsByCommand)
{
    QTemporaryDir home;
    const auto under = [&](const char *relative) { return home.filePath(QLatin1String(relative)); };
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), under("config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), under("cache"));
    const Paths paths(environment);
    QDir().mkpath(QString::fromStdString(paths.claudeSessionsDirectory()));

    ControllerParts parts = makeLinuxControllerParts(paths);
    if (settingsByCommand) {
        LinuxPaths byCommand;
        byCommand.unitRoot.clear();
        parts.lid = std::make_unique<LidGuard>(QString::fromStdString(paths.debugDirectory()),
                                               std::make_unique<LinuxCommandProfile>(byCommand), paths.loginName());
    }
    Controller controller(std::move(parts));
    controller.start();
    // Let what start() queued settle before counting.
    QCoreApplication::processEvents();
    const size_t logAtStart = controller.log().size();

    int wakeups = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakeups; });
    tamb::bench::TimerCount timers;
    QCoreApplication::instance()->installEventFilter(&timers);
    int heartbeats = 0;
    QObject::connect(&controller.heartbeatTimer(), &QTimer::timeout, [&] { ++heartbeats; });

    const double cpuAtStart = cpuSeconds();
    const double childrenAtStart = cpuSeconds(RUSAGE_CHILDREN);
    const auto startedAt = std::chrono::steady_clock::now();
    QTimer::singleShot(duration, Qt::PreciseTimer, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    const double cpu = cpuSeconds() - cpuAtStart;
    const double children = cpuSeconds(RUSAGE_CHILDREN) - childrenAtStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
    QCoreApplication::instance()->removeEventFilter(&timers);
    controller.stop();

    std::printf("idle engine over %.1f s: %.1f ms CPU (%.3f%% of one core), %d event-loop wakeups "
                "(the final quit timer among them), %d heartbeats; commands it ran: %.1f ms CPU; "
                "with them %.3f%% of one core\n",
                wall, cpu * 1000, 100 * cpu / wall, wakeups, heartbeats, children * 1000,
                100 * (cpu + children) / wall);
    std::printf("timer events:\n");
    for (const auto &[name, count] : timers.fires)
        std::printf("  %3d  %s\n", count, name.c_str());
    std::printf("log lines after start (%zu):\n", controller.log().size() - logAtStart);
    for (size_t i = logAtStart; i < controller.log().size(); ++i)
        std::printf("  %s\n", controller.log()[i].c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool settingsByCommand = false;
    for (int i = 1; i < argc; ++i)
        settingsByCommand = settingsByCommand || std::strcmp(argv[i], "--settings-by-command") == 0;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--unchanged-passes=", 19) == 0)
            return unchangedPasses(std::max(1, std::atoi(argv[i] + 19)));
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--idle-seconds", 14) == 0)
            return idle(std::chrono::seconds(argv[i][14] == '=' ? std::atoi(argv[i] + 15) : 60), settingsByCommand);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
