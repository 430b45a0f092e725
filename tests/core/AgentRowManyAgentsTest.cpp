#include "core/AgentRow.h"
#include "core/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace tamb;

namespace {

const Date t0(1'765'900'000.0);

RecordVerdict verdictOf(RecordSource source, std::optional<std::string> title, std::optional<int32_t> ownerPID,
                        std::optional<Date> holdUntil)
{
    return RecordVerdict{StatusRecord(std::move(source), ProgramState::working, "tool", std::move(title), std::nullopt,
                                      std::nullopt, std::nullopt, ownerPID, t0, std::nullopt),
                         holdUntil, false, "working"};
}

} // namespace

// Hundreds of agents with their records interleaved, repeated names and sessions looked up among
// many: every row must hold exactly its agent's records in decision order, and the rows must come in
// the documented order, ties by first appearance.
TEST(AgentRow, ManyInterleavedAgentsGroupAndSortLikeTheirDefinition)
{
    Decision decision;
    std::vector<ClaudeSession> sessions;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 400; ++i) {
            const int pid = i % 2 ? 5000 + i : -i; // negative pids too
            if (i % 5 == 0) {
                if (round == 0)
                    decision.verdicts.push_back(verdictOf(RecordSource::claudeSession(pid), std::nullopt, pid,
                                                          i % 3 ? std::optional(t0 + i) : std::nullopt));
                continue;
            }
            // Few distinct titles, so many rows share a name; some blocks start with a sub-record.
            const std::string block = "block-" + std::to_string(i);
            const std::string id = round == 0 && i % 7 ? "" : "task-" + std::to_string(round);
            decision.verdicts.push_back(verdictOf(RecordSource::vek(block, id), "job " + std::to_string(i % 9),
                                                  i % 4 == 1 ? std::optional(7000 + i) : std::nullopt,
                                                  (i + round) % 4 ? std::optional(t0 + round) : std::nullopt));
        }
    }
    for (int i = 1; i < 400; i += 4) {
        ClaudeSession s;
        s.pid = 7000 + i;
        s.cwd = "/src/project-" + std::to_string(i % 6);
        sessions.push_back(s);
        s.cwd = "/src/shadowed"; // a later session of the same pid never wins
        sessions.push_back(s);
    }

    // The expected grouping, by plain maps.
    std::vector<std::string> firstAppearance;
    std::map<std::string, std::vector<RecordSource>> sourcesByRow;
    std::map<std::string, bool> holdsByRow;
    for (const RecordVerdict &v : decision.verdicts) {
        const RecordSource &s = v.record.source;
        const std::string key =
            s.asVek() ? "vek:" + s.asVek()->blockID : "claude:" + std::to_string(s.asClaudeSession()->pid);
        if (!sourcesByRow.count(key))
            firstAppearance.push_back(key);
        sourcesByRow[key].push_back(s);
        holdsByRow[key] = holdsByRow[key] || v.holdUntil.has_value();
    }

    const std::vector<AgentRow> rows = AgentRow::build(decision, sessions);
    ASSERT_EQ(rows.size(), firstAppearance.size());
    std::map<std::string, std::string> nameByRow;
    for (const AgentRow &row : rows) {
        ASSERT_TRUE(sourcesByRow.count(row.id)) << row.id;
        EXPECT_EQ(row.sources, sourcesByRow[row.id]) << row.id;
        EXPECT_EQ(row.children.size() + 1, row.sources.size()) << row.id;
        EXPECT_NE(row.name, "shadowed") << row.id;
        nameByRow[row.id] = row.name;
    }

    std::vector<std::string> expected = firstAppearance;
    std::stable_sort(expected.begin(), expected.end(), [&](const std::string &a, const std::string &b) {
        if (holdsByRow[a] != holdsByRow[b])
            return holdsByRow[a];
        return NameOrder::compare(nameByRow[a], nameByRow[b]) < 0;
    });
    std::vector<std::string> ids;
    for (const AgentRow &row : rows)
        ids.push_back(row.id);
    EXPECT_EQ(ids, expected);
}
