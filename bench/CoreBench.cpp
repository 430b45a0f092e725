/*
 * Micro-benchmarks of the core path, run with Google Benchmark. storeOf builds a fixed mix of
 * records, which RecordStore merges, Policy evaluates into a Decision and AgentRow turns into
 * rows. Each stage is timed alone and in chains, at 10, 100 and 1,000 records. The store, the
 * sessions and the decision a stage needs are built before its timed loop, so only that stage is
 * counted; one more benchmark times parsing a single watcher line.
 */
#include "core/AgentRow.h"
#include "core/Policy.h"
#include "core/RecordStore.h"
#include "core/VekParser.h"
#include "platform/linux/MallocTuning.h"
#include "support/VekLines.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace tamb;

namespace {

// A fixed clock in seconds, so every run builds the same dates; all since and until values are
// offsets from it.
constexpr double kNow = 1'800'000'000;

// A mix like a busy day: companion records in blocks of four, some Claude sessions (a few reported
// by a block as well), the manual hold, every state and some dismissals.
RecordStore storeOf(int count)
{
    RecordStore store;
    // Stops one short so that, with the manual hold added after the loop, count records are
    // applied in all.
    for (int i = 0; i < count - 1; ++i) {
        const ProgramState state = allProgramStates[i % allProgramStates.size()];
        // Ages spread over up to two hours: i = 3 gives 111 s before kNow.
        const double since = kNow - (i * 37 % 7200);
        // One in five (i = 4, 9, 14, …) becomes a Claude session with pid 1000 + i; continue skips
        // the companion record.
        if (i % 5 == 4) {
            store.apply(StatusRecord(RecordSource::claudeSession(1000 + i), state, "claude-code", std::nullopt,
                                     std::nullopt, "session " + std::to_string(i), std::nullopt, 1000 + i, Date(since),
                                     std::nullopt));
            continue;
        }
        const std::string block = "block-" + std::to_string(i / 4);
        // Blocks of four: i = 5 gives block-1 with task-1, while i = 4k gives an empty id.
        const std::string id = i % 4 == 0 ? "" : "task-" + std::to_string(i % 4);
        // The owner pid is 1000 + (i + 1), so the record just before a session (i = 3, pid 1004)
        // carries that session's pid, which is how a block also reports a session.
        store.apply(StatusRecord(RecordSource::vek(block, id), state, "tool", "Build the thing", "approval",
                                 "compiling module " + std::to_string(i), i % 100, 1000 + (i + 1), Date(since),
                                 std::nullopt));
        if (i % 7 == 0)
            store.dismiss({RecordSource::vek(block, id)});
    }
    // With count 0 the store stays empty instead of holding only the hold.
    if (count > 0)
        store.apply(StatusRecord(RecordSource::manual(), ProgramState::working, "manual", std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt, std::nullopt, Date(kNow - 60), Date(kNow + 1800)));
    return store;
}

std::vector<ClaudeSession> sessionsOf(const RecordStore &store)
{
    std::vector<ClaudeSession> sessions;
    for (const auto &[source, record] : store.records()) {
        // Only Claude-session sources give sessions; every third pid is marked remote and the
        // record's message becomes the name.
        if (const RecordSource::ClaudeSession *session = source.asClaudeSession()) {
            ClaudeSession s;
            s.pid = session->pid;
            s.sessionID = "6f1c2a-" + std::to_string(session->pid);
            s.cwd = "/home/user/src/project-" + std::to_string(session->pid % 13);
            s.name = record.message;
            s.state = record.state;
            s.isRemote = session->pid % 3 == 0;
            sessions.push_back(std::move(s));
        }
    }
    return sessions;
}

Policy policy()
{
    // The predicate answers false for pids divisible by 11, such as 1012, the owner of record 11,
    // so some pids are rejected.
    return Policy{PolicyConfig::defaults(), [](int32_t pid) { return pid % 11 != 0; }};
}

PolicyInput inputOf(std::vector<StatusRecord> records)
{
    // The three pids belong to the sessions made at i = 4, 9 and 24; the two dates span the hour
    // ending at kNow.
    return PolicyInput{std::move(records), true, {1004, 1009, 1024}, Date(kNow - 3600), Date(kNow)};
}

void BM_MergeAndEvaluate(benchmark::State &state)
{
    const RecordStore store = storeOf(static_cast<int>(state.range(0)));
    const Policy p = policy();
    // The controller keeps the last decision until the next one replaces it; so does this loop, which
    // keeps the allocator from handing the pages back on every pass.
    Decision decision;
    for (auto _ : state) {
        decision = p.evaluate(inputOf(store.merged()));
        benchmark::DoNotOptimize(decision);
    }
    // Throughput is counted in records, so the three sizes compare per record.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeAndEvaluate)->Arg(10)->Arg(100)->Arg(1000);

// What the controller and the panel do on every evaluation.
void BM_MergeEvaluateRows(benchmark::State &state)
{
    const RecordStore store = storeOf(static_cast<int>(state.range(0)));
    const std::vector<ClaudeSession> sessions = sessionsOf(store);
    const Policy p = policy();
    Decision decision;
    std::vector<AgentRow> rows;
    for (auto _ : state) {
        decision = p.evaluate(inputOf(store.merged()));
        rows = AgentRow::build(decision, sessions);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeEvaluateRows)->Arg(10)->Arg(100)->Arg(1000);

void BM_Merged(benchmark::State &state)
{
    const RecordStore store = storeOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.merged());
}
BENCHMARK(BM_Merged)->Arg(10)->Arg(100)->Arg(1000);

void BM_Evaluate(benchmark::State &state)
{
    // The input is built once outside the loop, so only evaluate is timed.
    const PolicyInput input = inputOf(storeOf(static_cast<int>(state.range(0))).merged());
    const Policy p = policy();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.evaluate(input));
}
BENCHMARK(BM_Evaluate)->Arg(10)->Arg(100)->Arg(1000);

void BM_RowsBuild(benchmark::State &state)
{
    const RecordStore store = storeOf(static_cast<int>(state.range(0)));
    const std::vector<ClaudeSession> sessions = sessionsOf(store);
    const Decision decision = policy().evaluate(inputOf(store.merged()));
    for (auto _ : state)
        benchmark::DoNotOptimize(AgentRow::build(decision, sessions));
}
BENCHMARK(BM_RowsBuild)->Arg(10)->Arg(100)->Arg(1000);

// A typical watcher line: a working agent's record with a title, a message and an owner.
void BM_VekParserStatusLine(benchmark::State &state)
{
    const std::string line = tamb::test::vekLine::statusChanged(
        "s-1f3a", "blk-7", "task/2",
        R"({"id":"task/2","state":"working","app":"claude",)"
        R"("effective_app":"Claude Code","title":"Refactor the parser","kind":"agent",)"
        R"("msg":"Reading src/core/VekParser.cpp","progress":40,"owner":{"pid":4242},)"
        R"("updated_at":"2025-03-01T09:15:27.250Z"})");
    // A line that fails to parse would time only the rejection, so the run is skipped instead.
    if (!VekParser::event(line))
        state.SkipWithError("the line does not read");
    for (auto _ : state)
        benchmark::DoNotOptimize(VekParser::event(line));
    // Reports bytes per second of line text.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_VekParserStatusLine);

} // namespace

// The allocator is set up as the tamb executable sets it up; --default-malloc leaves glibc's
// defaults, to compare.
int main(int argc, char **argv)
{
    bool tuned = true;
    // Any --default-malloc argument turns the tuning off.
    for (int i = 1; i < argc; ++i)
        tuned = tuned && std::strcmp(argv[i], "--default-malloc") != 0;
    // Done before any benchmark runs, so every timed pass allocates under the tuned settings.
    if (tuned)
        tuneAllocatorForRepeatedPasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
