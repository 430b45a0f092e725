// What outside fields of a megabyte cost: the engine takes in session files or companion records
// whose one field is huge, then one of them changes again and again. Per change: the CPU the event
// loop's thread spends on it (files, pass, debug files and, with the panel, the views) and the
// longest the loop is kept from a 10 ms timer; then the process's peak memory.
//
//   ./bench/tamb_bench_fields                every case below, headless and with the panel, each in
//                                            a process of its own
//   ./bench/tamb_bench_fields --case=NAME    one case (add --panel: with the panel open, offscreen)
//
// The companion's watcher is a shell script that follows a lines file with `tail -f`, so that a
// change costs the stand-in no more than its own line; the rest of the engine runs on the fakes of
// the engine's tests, files in a temporary home.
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
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace tamb;
using namespace std::chrono_literals;
using tamb::test::ControllerRig;
using tamb::test::waitFor;
using tamb::test::writeFile;

namespace {

constexpr size_t megabyte = 1'000'000;
constexpr int changes = 20;

enum class Source { sessions, companion };

struct Case {
    const char *name;
    Source source;
    int count;         // session files or companion records
    const char *field; // the member that is huge; none for the baseline
    size_t bytes;
};

// Twenty-five session files of 1 MB cwd or name; the 21 files of 900 kB status and the 60 records of
// 1 MB app of the engine's huge-field test.
constexpr Case cases[] = {
    {"sessions", Source::sessions, 25, nullptr, 0},
    {"session-cwd", Source::sessions, 25, "cwd", megabyte},
    {"session-name", Source::sessions, 25, "name", megabyte},
    {"session-status", Source::sessions, 21, "status", 900'000},
    {"session-id", Source::sessions, 25, "sessionId", megabyte},
    {"records", Source::companion, 60, nullptr, 0},
    {"record-app", Source::companion, 60, "app", megabyte},
    {"record-title", Source::companion, 60, "title", megabyte},
    {"record-message", Source::companion, 60, "msg", megabyte},
    {"record-kind", Source::companion, 60, "kind", megabyte},
    {"record-id", Source::companion, 60, "id", megabyte},
    {"block-id", Source::companion, 60, "block_id", megabyte},
};

double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string huge(const Case &c, const char *field, char filler)
{
    return c.field && std::strcmp(c.field, field) == 0 ? std::string(c.bytes, filler) : std::string();
}

std::string sessionFile(const Case &c, int pid, bool busy)
{
    const std::string n = std::to_string(pid);
    return R"({"pid": )" + n + R"(, "sessionId": "s-)" + n + huge(c, "sessionId", 'i') + R"(", "cwd": "/home/u/src/p)"
        + n + huge(c, "cwd", 'd') + R"(", "name": "job )" + n + huge(c, "name", 'n') + R"(", "status": ")"
        + (busy ? "busy" : "idle") + huge(c, "status", 'z') + "\"}";
}

std::string recordLine(const Case &c, int index, bool working)
{
    const std::string n = std::to_string(index);
    return test::vekLine::statusChanged("s1", "block-" + n + huge(c, "block_id", 'b'), huge(c, "id", 'r'),
                                        R"({"state":")" + std::string(working ? "working" : "idle")
                                            + R"(","app":"builder)" + huge(c, "app", 'a') + R"(","title":"build )" + n
                                            + huge(c, "title", 't') + R"(","kind":"k)" + huge(c, "kind", 'k')
                                            + R"(","msg":"compiling)" + huge(c, "msg", 'm') + R"(","owner":{"pid":)"
                                            + std::to_string(20'000 + index) + "}}");
}

void append(const std::string &path, const std::string &text)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        std::abort();
    file.write(text.data(), qint64(text.size()));
}

// A record of normal fields written after each changed one: once its state shows, the line before it
// has been taken in too, or turned down.
constexpr Case probe = {"probe", Source::companion, 1, nullptr, 0};
constexpr int probeIndex = 1000;

bool probeShows(const Controller &controller, bool working)
{
    const auto &records = controller.store().records();
    const auto found = records.find(RecordSource::vek("block-" + std::to_string(probeIndex), ""));
    return found != records.end() && (found->second.state == ProgramState::working) == working;
}

int run(const Case &c, bool panelOpen)
{
    ControllerRig rig;
    Controller &controller = *rig.controller;
    const std::string lines = rig.path("watch.lines");
    if (c.source == Source::sessions) {
        for (int i = 0; i < c.count; ++i) {
            rig.liveness->alive.insert(10'000 + i);
            rig.writeSession(std::to_string(i) + ".json", sessionFile(c, 10'000 + i, i % 2 == 0));
        }
    } else {
        writeFile(rig.path("no-such-vek"),
                  "#!/bin/sh\ncase \"$1\" in\n  do) exec tail -c +1 -f '" + lines
                      + "' ;;\n  version) printf 'vek 1.0\\napi: 7\\n' ;;\nesac\n");
        QFile::setPermissions(QString::fromStdString(rig.path("no-such-vek")), QFile::ReadOwner | QFile::ExeOwner);
        // Line by line: the bench's own memory is no part of the figure.
        writeFile(lines, "");
        for (int i = 0; i < c.count; ++i) {
            rig.liveness->alive.insert(20'000 + i);
            append(lines, recordLine(c, i, true) + "\n");
        }
        rig.liveness->alive.insert(20'000 + probeIndex);
        append(lines, test::vekLine::ready() + "\n");
    }

    PanelNavigation navigation;
    std::unique_ptr<PanelView> panel;
    if (panelOpen) {
        panel = std::make_unique<PanelView>(controller, navigation, true);
        panel->setAttribute(Qt::WA_DontShowOnScreen);
        panel->show();
        QCoreApplication::processEvents();
    }

    QElapsedTimer clock;
    clock.start();
    controller.start();
    // The ready line follows the records.
    const bool takenIn = c.source == Source::sessions || waitFor([&] { return controller.vekConnected(); }, 120s);
    const double fillSeconds = clock.nsecsElapsed() / 1e9;
    tamb::test::processEventsFor(500ms);

    // What the window itself costs with nothing changing (its timers, the loop's own wakeups), taken
    // off every change's figure.
    const auto window = [] { tamb::test::processEventsFor(300ms); };
    double before = threadCpuSeconds();
    window();
    const double idle = threadCpuSeconds() - before;

    Stalls stalls;
    std::vector<double> costs;
    bool allSeen = takenIn;
    for (int k = 0; k < changes; ++k) {
        const int i = k % c.count;
        const bool flipped = k / c.count % 2 == 0; // the first round flips every one
        if (c.source == Source::sessions) {
            const std::string name = std::to_string(i) + ".json";
            rig.writeSession(name, sessionFile(c, 10'000 + i, (i % 2 == 0) != flipped));
            before = threadCpuSeconds();
            rig.sessionWatch->changed({name});
            window();
        } else {
            const std::string line =
                recordLine(c, i, !flipped) + "\n" + recordLine(probe, probeIndex, k % 2 == 1) + "\n";
            before = threadCpuSeconds();
            append(lines, line);
            allSeen = waitFor([&] { return probeShows(controller, k % 2 == 1); }, 10s) && allSeen;
            window();
        }
        costs.push_back(threadCpuSeconds() - before - idle);
    }
    // The look at every file that a change to the directory itself, or the minute's look, makes.
    before = threadCpuSeconds();
    rig.sessionsChanged();
    window();
    const double rescan = threadCpuSeconds() - before - idle;
    controller.stop();

    std::sort(costs.begin(), costs.end());
    double sum = 0;
    for (const double cost : costs)
        sum += cost;
    std::printf("%-15s %-8s taken in %6.2f s; per change %7.2f ms (median %7.2f, max %7.2f), longest stall %4lld ms, "
                "rescan %7.2f ms, peak memory %7.1f MB%s\n",
                c.name, panelOpen ? "panel" : "headless", fillSeconds, 1000 * sum / costs.size(),
                1000 * costs[costs.size() / 2], 1000 * costs.back(), static_cast<long long>(stalls.longest),
                1000 * rescan, peakResidentKilobytes() / 1024.0, allSeen ? "" : "  (NOT ALL SEEN)");
    return allSeen ? 0 : 1;
}

// Each case in a process of its own, so that peak memory is that case's.
int all(const char *self)
{
    int failures = 0;
    for (const bool panel : {false, true}) {
        for (const Case &c : cases) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedChannels);
            QStringList arguments{QStringLiteral("--case=") + QLatin1String(c.name)};
            if (panel)
                arguments << QStringLiteral("--panel");
            process.start(QString::fromLocal8Bit(self), arguments);
            process.waitForFinished(-1);
            failures += process.exitCode() != 0;
        }
    }
    return failures;
}

} // namespace

int main(int argc, char **argv)
{
    const Case *chosen = nullptr;
    bool panel = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--case=", 7) == 0) {
            for (const Case &c : cases)
                if (std::strcmp(argv[i] + 7, c.name) == 0)
                    chosen = &c;
            if (!chosen) {
                std::fprintf(stderr, "no case %s\n", argv[i] + 7);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--panel") == 0) {
            panel = true;
        }
    }
    if (!chosen) {
        QCoreApplication app(argc, argv);
        return all(argv[0]);
    }
    if (panel) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return run(*chosen, true);
    }
    QCoreApplication app(argc, argv);
    return run(*chosen, false);
}
