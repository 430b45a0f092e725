// How quickly a session file's change reaches the owner, and how often an idle monitor wakes up.
//
//   ./bench/tamb_bench_sessions                  latency from a write to onChange, 100 writes
//   ./bench/tamb_bench_sessions --idle-wakeups   wakeups of an idle monitor over 65 s
#include "app/ClaudeSessionMonitor.h"
#include "platform/linux/InotifyDirectoryWatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

using namespace tamb;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

void writeSession(const QString &path, int pid, const char *status)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(QStringLiteral(R"({"pid": %1, "sessionId": "s-%1", "cwd": "/home/u/src", "status": "%2"})")
                   .arg(pid)
                   .arg(QLatin1String(status))
                   .toUtf8());
}

// Runs the event loop until the flag is set or the time is up.
void runUntil(const bool &flag, std::chrono::milliseconds limit)
{
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(limit);
    while (!flag && guard.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void idleFor(std::chrono::milliseconds duration)
{
    const bool never = false;
    runUntil(never, duration);
}

// Counts the monitor's looks at the directory (each rescan re-arms the watch) and the watch's reports.
class CountingWatch : public DirectoryWatch
{
public:
    InotifyDirectoryWatch inner;
    int looks = 0;
    int reports = 0;

    bool watch(const std::string &directory) override
    {
        ++looks;
        if (!inner.onChange)
            inner.onChange = [this] {
                ++reports;
                if (onChange)
                    onChange();
            };
        return inner.watch(directory);
    }
};

void BM_SessionWriteToChange(benchmark::State &state)
{
    QTemporaryDir dir;
    for (int pid = 100; pid < 105; ++pid) // a few other sessions, read on every rescan
        writeSession(dir.filePath(QStringLiteral("other-%1.json").arg(pid)), pid, "idle");
    const QString path = dir.filePath(QStringLiteral("session.json"));
    writeSession(path, 42, "idle");

    ClaudeSessionMonitor monitor(dir.path().toStdString(), std::make_unique<InotifyDirectoryWatch>());
    bool changed = false;
    Clock::time_point reportedAt;
    monitor.onChange = [&](const std::vector<ClaudeSession> &) {
        reportedAt = Clock::now();
        changed = true;
    };
    monitor.start();

    std::vector<double> latencies;
    bool busy = false;
    for (auto _ : state) {
        // Let the watch's half-second gap run out: each write is the first after a quiet spell,
        // as a session's status changes are.
        idleFor(600ms);
        changed = false;
        busy = !busy;
        const auto writtenAt = Clock::now();
        writeSession(path, 42, busy ? "busy" : "idle");
        runUntil(changed, 5s);
        if (!changed) {
            state.SkipWithError("no report within 5 s");
            break;
        }
        const double seconds = std::chrono::duration<double>(reportedAt - writtenAt).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000);
    }
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
    state.counters["max_ms"] = latencies.back();
}
BENCHMARK(BM_SessionWriteToChange)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

int idleWakeups(std::chrono::seconds duration)
{
    QTemporaryDir dir;
    for (int pid = 100; pid < 104; ++pid)
        writeSession(dir.filePath(QStringLiteral("s-%1.json").arg(pid)), pid, "busy");

    auto watch = std::make_unique<CountingWatch>();
    CountingWatch &counting = *watch;
    ClaudeSessionMonitor monitor(dir.path().toStdString(), std::move(watch));
    int lists = 0;
    monitor.onChange = [&](const std::vector<ClaudeSession> &) { ++lists; };
    monitor.start();
    const int looksAtStart = counting.looks;

    int wakeups = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakeups; });
    QTimer::singleShot(duration, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();

    std::printf("idle monitor over %lld s: %d event-loop wakeups (the final quit timer among them), "
                "%d periodic rescans, %d change reports from the watch, %d lists reported after start\n",
                static_cast<long long>(duration.count()), wakeups, counting.looks - looksAtStart,
                counting.reports, lists - 1);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--idle-wakeups", 14) == 0)
            return idleWakeups(std::chrono::seconds(argv[i][14] == '=' ? std::atoi(argv[i] + 15) : 65));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
