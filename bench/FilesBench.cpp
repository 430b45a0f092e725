// What a session file costs to read, from its bytes on disk to the session (or none), for real files
// and for hostile ones of up to 1 MiB: the directory is read again on every change, so no file in it
// may cost more than a few milliseconds.
//
//   ./bench/tamb_bench_files
#include "app/ClaudeSessionMonitor.h"
#include "core/ClaudeSession.h"
#include "core/ConfigFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace tamb;

namespace {

constexpr size_t kMiB = 1 << 20;

// Fills `body` with `piece` until the document would pass `size`.
std::string filled(const std::string &head, const std::string &piece, const std::string &tail, size_t size = kMiB)
{
    std::string text = head;
    while (text.size() + piece.size() + tail.size() <= size)
        text += piece;
    return text + tail;
}

enum Shape { real, brackets, numbers, emptyObjects, longString, escapes, manyKeys, deepWithinBound };

std::string sessionText(Shape shape)
{
    switch (shape) {
    case real:
        return R"({"pid":4242,"sessionId":"6f1c2d9e-1b7a-4c7e-9d51-2f3b8a0c4e11","cwd":"/home/u/src/tamb",)"
               R"("startedAt":1765000000000,"kind":"interactive","entrypoint":"cli","status":"busy","name":"fix"})";
    case brackets: return std::string(kMiB, '[');
    case numbers: return filled(R"({"pid":1,"x":[0)", ",0", "]}");
    case emptyObjects: return filled(R"({"pid":1,"x":[{})", ",{}", "]}");
    case longString: return filled(R"({"pid":1,"name":")", "x", R"("})");
    case escapes: return filled(R"({"pid":1,"name":")", R"(\u00e9)", R"("})");
    case manyKeys: return filled(R"({"pid":1)", R"(,"k":0)", "}");
    case deepWithinBound:
        return filled(R"({"pid":1,"x":[)", std::string(500, '[') + std::string(500, ']') + ",", "0]}");
    }
    return {};
}

const char *const shapeNames[] = {"real",       "brackets", "numbers",  "emptyObjects",
                                  "longString", "escapes",  "manyKeys", "deepWithinBound"};

void BM_ReadSessionFile(benchmark::State &state)
{
    const auto shape = static_cast<Shape>(state.range(0));
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/s.json";
    const std::string text = sessionText(shape);
    std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state) {
        const std::optional<std::string> bytes = ClaudeSessionMonitor::readSessionFile(path);
        std::optional<ClaudeSession> session = bytes ? ClaudeSession::parse(*bytes) : std::nullopt;
        benchmark::DoNotOptimize(session);
    }
    state.SetLabel(shapeNames[shape]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSessionFile)->DenseRange(real, deepWithinBound)->Unit(benchmark::kMillisecond);

// The timeouts file: read at start and on reload, but as hostile as any other file.
void BM_ParseTimeoutsFile(benchmark::State &state)
{
    const auto shape = static_cast<Shape>(state.range(0));
    const std::string text = shape == real ? ConfigFile::defaultsJSON() : sessionText(shape);
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(ConfigFile::parse(text));
        } catch (const std::exception &) {
        }
    }
    state.SetLabel(shapeNames[shape]);
}
BENCHMARK(BM_ParseTimeoutsFile)->DenseRange(real, deepWithinBound)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
