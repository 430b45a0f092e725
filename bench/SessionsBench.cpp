// How quickly a session file's change reaches the owner, what a large directory costs, and how
// often an idle monitor wakes up.
//
//   ./bench/tamb_bench_sessions                  latency from a write to onChange, both writers;
//                                                cost of 5,000 session files under steady writes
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

using namespace tamb;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

QByteArray sessionBytes(int pid, const char *status)
{
    return QStringLiteral(R"({"pid": %1, "sessionId": "s-%1", "cwd": "/home/u/src", "status": "%2"})")
        .arg(pid)
        .arg(QLatin1String(status))
        .toUtf8();
}

// Truncates and writes the file itself, as many programs write small files.
void writeInPlace(const QString &path, int pid, const char *status)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(sessionBytes(pid, status));
}

// Writes a temporary file beside it and renames that onto the file.
void writeAtomically(const QString &path, int pid, const char *status)
{
    const QString temporary = path + QStringLiteral(".tmp");
    writeInPlace(temporary, pid, status);
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        std::abort();
}

using Writer = void (*)(const QString &, int, const char *);
constexpr Writer writers[] = {writeAtomically, writeInPlace};
constexpr const char *writerNames[] = {"atomic", "in_place"};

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

void runUntil(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left > 0ms)
        idleFor(left);
}

double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Counts the monitor's looks at the directory (each full rescan re-arms the watch) and the watch's
// reports.
class CountingWatch : public DirectoryWatch {
public:
    InotifyDirectoryWatch inner;
    int looks = 0;
    int reports = 0;

    bool watch(const std::string &directory) override
    {
        ++looks;
        if (!inner.onChange)
            inner.onChange = [this](const DirectoryChange &change) {
                ++reports;
                if (onChange)
                    onChange(change);
            };
        inner.wants = wants;
        return inner.watch(directory);
    }
};

// A session flips between busy and idle every 0.3 s, written by one of the writers from another
// thread (as by another process), beside a few other sessions; the time from the write to the list
// that shows the new status. A flip not seen within its 0.3 s delays the next one until it is. A
// list without the session (read while it was being written) is counted as a drop.
void BM_SessionWriteToChange(benchmark::State &state)
{
    const Writer write = writers[state.range(0)];
    state.SetLabel(writerNames[state.range(0)]);
    QTemporaryDir dir;
    for (int pid = 100; pid < 105; ++pid) // a few other sessions
        writeInPlace(dir.filePath(QStringLiteral("other-%1.json").arg(pid)), pid, "idle");
    const QString path = dir.filePath(QStringLiteral("session.json"));
    writeInPlace(path, 42, "idle");

    ClaudeSessionMonitor monitor(dir.path().toStdString(), std::make_unique<InotifyDirectoryWatch>());
    bool busy = false;
    bool seen = false;
    int drops = 0;
    Clock::time_point reportedAt;
    monitor.onChange = [&](const std::vector<ClaudeSession> &list) {
        const auto session = std::find_if(list.begin(), list.end(), [](const auto &s) { return s.pid == 42; });
        if (session == list.end()) {
            ++drops;
            return;
        }
        if (!seen && session->state == (busy ? ProgramState::working : ProgramState::idle)) {
            reportedAt = Clock::now();
            seen = true;
        }
    };
    monitor.start();
    idleFor(600ms);

    std::vector<double> latencies;
    int late = 0;
    for (auto _ : state) {
        seen = false;
        busy = !busy;
        const auto writtenAt = Clock::now();
        std::thread writer([&, status = busy ? "busy" : "idle"] { write(path, 42, status); });
        runUntil(seen, 5s);
        writer.join();
        if (!seen) {
            state.SkipWithError("no report within 5 s");
            break;
        }
        runUntil(writtenAt + 300ms);
        const double seconds = std::chrono::duration<double>(reportedAt - writtenAt).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000);
        late += seconds > 0.3;
    }
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
    state.counters["max_ms"] = latencies.back();
    state.counters["over_300ms"] = late;
    state.counters["drops"] = drops;
}
BENCHMARK(BM_SessionWriteToChange)
    ->ArgName("writer")
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// 5,000 session files, one of them rewritten every 50 ms by another thread (the writer given);
// the share of a core the monitor's thread spends over 10 s of that.
void BM_ManySessionsSteadyWrites(benchmark::State &state)
{
    constexpr int files = 5000;
    const Writer write = writers[state.range(0)];
    state.SetLabel(writerNames[state.range(0)]);
    QTemporaryDir dir;
    std::vector<QString> paths;
    for (int i = 0; i < files; ++i) {
        paths.push_back(dir.filePath(QStringLiteral("%1.json").arg(i)));
        writeInPlace(paths.back(), 1000 + i, "idle");
    }
    ClaudeSessionMonitor monitor(dir.path().toStdString(), std::make_unique<InotifyDirectoryWatch>());
    int lists = 0;
    monitor.onChange = [&](const std::vector<ClaudeSession> &) { ++lists; };
    monitor.start();

    for (auto _ : state) {
        const int listsBefore = lists;
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            auto next = Clock::now();
            for (int n = 0; !stop; ++n) {
                const int i = (n * 7919) % files; // spread over the directory
                write(paths[i], 1000 + i, (n / files) % 2 ? "idle" : "busy");
                next += 50ms;
                std::this_thread::sleep_until(next);
            }
        });
        const double cpuAtStart = threadCpuSeconds();
        const auto start = Clock::now();
        runUntil(start + 10s);
        const double cpu = threadCpuSeconds() - cpuAtStart;
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        stop = true;
        writer.join();
        state.SetIterationTime(cpu);
        state.counters["core_pct"] = 100 * cpu / wall;
        state.counters["lists"] = lists - listsBefore;
    }
}
BENCHMARK(BM_ManySessionsSteadyWrites)
    ->ArgName("writer")
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int idleWakeups(std::chrono::seconds duration)
{
    QTemporaryDir dir;
    for (int pid = 100; pid < 104; ++pid)
        writeInPlace(dir.filePath(QStringLiteral("s-%1.json").arg(pid)), pid, "busy");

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
                static_cast<long long>(duration.count()), wakeups, counting.looks - looksAtStart, counting.reports,
                lists - 1);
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
