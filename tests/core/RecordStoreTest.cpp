/*
 * Tests how RecordStore keeps one record per source. apply merges a repeated state into the stored
 * record, dismiss flags records, the removal calls drop sources by id, block or predicate, and
 * merged returns a sorted view that hides sessions owned by vek records. The helpers build records
 * that vary only in source, state, start time and owner. They also list the stored sources as
 * sorted text, so results can be compared without depending on the store's enumeration order.
 */
#include "core/RecordStore.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tamb;

namespace {

// since becomes the record's Date, and owner is an optional pid. The merged test shows that a vek
// record's owner hides the claudeSession with that pid.
StatusRecord record(RecordSource source, ProgramState state, double since, std::optional<int32_t> owner = {})
{
    return StatusRecord(std::move(source), state, "app", std::nullopt, std::nullopt, std::nullopt, std::nullopt, owner,
                        Date(since), std::nullopt);
}

std::vector<std::string> sourceTexts(const RecordStore &store)
{
    std::vector<std::string> texts;
    for (const auto &[source, _] : store.records())
        texts.push_back(source.text());
    // Sorting makes the list comparable with fixed expectations whatever order records() yields.
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace

TEST(RecordStore, SameStateKeepsClockAndDismissalNewStateResetsBoth)
{
    const RecordSource src = RecordSource::vek("B", "R");
    RecordStore store;
    store.apply(record(src, ProgramState::working, 100));
    // Dismissing before the repeated applies lets the loop check that the dismissal survives an
    // update in the same state.
    store.dismiss({src});

    // Both an earlier and a later since are tried. Because the state stays working, stateSince
    // stays 100 in both cases, while other fields such as title are still replaced.
    for (double since : {50.0, 200.0}) {
        StatusRecord again = record(src, ProgramState::working, since);
        again.title = "new title";
        store.apply(again);
        const StatusRecord &stored = store.records().at(src);
        EXPECT_EQ(stored.stateSince, Date(100)) << since;
        EXPECT_TRUE(stored.isDismissed) << since;
        EXPECT_EQ(stored.title, "new title");
    }

    // A new state restarts the clock at the incoming 300 and clears the dismissal, and the source
    // still maps to a single entry.
    store.apply(record(src, ProgramState::done, 300));
    const StatusRecord &stored = store.records().at(src);
    EXPECT_EQ(stored.stateSince, Date(300));
    EXPECT_FALSE(stored.isDismissed);
    EXPECT_EQ(store.records().size(), 1u);
}

TEST(RecordStore, ChangedExpiryIsTakenOnSameState)
{
    RecordStore store;
    StatusRecord manual = record(RecordSource::manual(), ProgramState::working, 10);
    manual.expiresAt = Date(100);
    store.apply(manual);
    manual.expiresAt = Date(500);
    // The state stays working, so this stateSince of 20 is dropped and 10 remains. The changed
    // expiresAt of 500 is stored anyway.
    manual.stateSince = Date(20);
    store.apply(manual);
    EXPECT_EQ(store.records().at(RecordSource::manual()).expiresAt, Date(500));
    EXPECT_EQ(store.records().at(RecordSource::manual()).stateSince, Date(10));
}

TEST(RecordStore, DismissSkipsUnknownSources)
{
    RecordStore store;
    store.apply(record(RecordSource::claudeSession(7), ProgramState::blocked, 1));
    // Dismissing sources that were never applied adds no entries and leaves the stored record
    // undismissed.
    store.dismiss({RecordSource::vek("B", ""), RecordSource::manual()});
    EXPECT_EQ(sourceTexts(store), std::vector<std::string>{"claudeSession(pid: 7)"});
    EXPECT_FALSE(store.records().begin()->second.isDismissed);
}

TEST(RecordStore, Removals)
{
    // Each case gets a fresh store. Block B holds "a", its path descendants and look-alikes such
    // as "ab", "a1" and "b/a". Next to them sit one record from block C, a session and a manual
    // record.
    const auto filled = [] {
        RecordStore store;
        for (const char *id : {"", "a", "a/b", "a/b/c", "ab", "b/a", "a1"})
            store.apply(record(RecordSource::vek("B", id), ProgramState::working, 1));
        store.apply(record(RecordSource::vek("C", "a"), ProgramState::working, 1));
        store.apply(record(RecordSource::claudeSession(7), ProgramState::working, 1));
        store.apply(record(RecordSource::manual(), ProgramState::working, 1));
        return store;
    };
    // Records outside block B, which no removal within B may touch.
    const std::string others[] = {"claudeSession(pid: 7)", "manual", "vek(blockID: \"C\", recordID: \"a\")"};
    const auto with = [&](std::vector<std::string> blockB) {
        blockB.insert(blockB.end(), std::begin(others), std::end(others));
        std::sort(blockB.begin(), blockB.end());
        return blockB;
    };
    const auto b = [](const char *id) { return "vek(blockID: \"B\", recordID: \"" + std::string(id) + "\")"; };

    // Removing "a" in B also removes "a/b" and "a/b/c" but keeps "ab" and "a1", so descendants are
    // matched by whole path segment, not by text prefix. Removing the empty id clears the whole
    // block, like removeBlock. An unknown block removes nothing, remove drops one source only, and
    // removeAll drops every source whose predicate result is a vek payload.
    const struct {
        const char *name;
        std::function<void(RecordStore &)> change;
        std::vector<std::string> expected;
    } cases[] = {
        {"descendants", [](RecordStore &s) { s.removeVekRecord("B", "a"); }, with({b(""), b("ab"), b("b/a"), b("a1")})},
        {"leaf", [](RecordStore &s) { s.removeVekRecord("B", "a/b/c"); },
         with({b(""), b("a"), b("a/b"), b("ab"), b("b/a"), b("a1")})},
        {"block's own record", [](RecordStore &s) { s.removeVekRecord("B", ""); }, with({})},
        {"unknown block", [](RecordStore &s) { s.removeVekRecord("X", ""); },
         with({b(""), b("a"), b("a/b"), b("a/b/c"), b("ab"), b("b/a"), b("a1")})},
        {"whole block", [](RecordStore &s) { s.removeBlock("B"); }, with({})},
        {"single", [](RecordStore &s) { s.remove(RecordSource::vek("B", "a")); },
         with({b(""), b("a/b"), b("a/b/c"), b("ab"), b("b/a"), b("a1")})},
        {"all vek",
         [](RecordStore &s) { s.removeAll([](const RecordSource &src) { return src.asVek(); }); },
         {"claudeSession(pid: 7)", "manual"}},
    };
    for (const auto &c : cases) {
        RecordStore store = filled();
        c.change(store);
        EXPECT_EQ(sourceTexts(store), c.expected) << c.name;
    }
}

TEST(RecordStore, MergedSortsByStateSinceAndHidesSessionsOwnedByBlocks)
{
    RecordStore store;
    // An empty store merges to an empty list.
    EXPECT_TRUE(store.merged().empty());

    store.apply(record(RecordSource::claudeSession(7), ProgramState::working, 30));
    store.apply(record(RecordSource::claudeSession(8), ProgramState::working, 10));
    store.apply(record(RecordSource::vek("B", "x"), ProgramState::working, 20, 7));
    store.apply(record(RecordSource::manual(), ProgramState::working, 5, 8)); // only companion owners count
    store.dismiss({RecordSource::vek("B", "x")});

    // Session 7 is hidden because the vek record names 7 as its owner, even though that record is
    // dismissed. Session 8 stays because only the manual record names it. The rest sort by
    // stateSince 5, 10, 20, and the hidden session is still stored.
    auto merged = store.merged();
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].source, RecordSource::manual());
    EXPECT_EQ(merged[1].source, RecordSource::claudeSession(8));
    EXPECT_EQ(merged[2].source, RecordSource::vek("B", "x"));
    EXPECT_EQ(store.records().size(), 4u);

    // Changing the vek owner to 9 releases session 7, which sorts last with stateSince 30.
    store.apply(record(RecordSource::vek("B", "x"), ProgramState::working, 20, 9));
    merged = store.merged();
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[3].source, RecordSource::claudeSession(7));

    store.apply(record(RecordSource::vek("B", "x"), ProgramState::working, 20, 7));
    // Once the owning vek record is gone, session 7 shows again beside session 8 and manual.
    store.remove(RecordSource::vek("B", "x"));
    EXPECT_EQ(store.merged().size(), 3u);
}

TEST(RecordStore, MergedIsStableForManyEqualTimes)
{
    RecordStore store;
    // With i % 3 there are only three start times: 67 records tie at 0, 67 at 1 and 66 at 2. This
    // exercises the ordering of many equal keys.
    for (int i = 0; i < 200; ++i)
        store.apply(record(RecordSource::claudeSession(i), ProgramState::working, i % 3));
    const auto merged = store.merged();
    ASSERT_EQ(merged.size(), 200u);
    EXPECT_TRUE(std::is_sorted(merged.begin(), merged.end(),
                               [](const auto &a, const auto &b) { return a.stateSince < b.stateSince; }));

    // Equal keys keep the store's enumeration order.
    std::vector<int32_t> enumerated;
    // The pids with stateSince 1 are collected first in records() order and then in merged order.
    // Equal lists mean merged sorts stably over the store's enumeration order.
    for (const auto &[source, rec] : store.records())
        if (rec.stateSince == Date(1))
            enumerated.push_back(source.asClaudeSession()->pid);
    std::vector<int32_t> inMerged;
    for (const auto &rec : merged)
        if (rec.stateSince == Date(1))
            inMerged.push_back(rec.source.asClaudeSession()->pid);
    EXPECT_EQ(inMerged, enumerated);
}
