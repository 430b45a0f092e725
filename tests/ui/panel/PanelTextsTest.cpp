// The header's subtitle and glyphs and the agent list's texts, as tables of cases.

#include "ui/panel/PanelTexts.h"
#include "app/TimeText.h"
#include "ui/panel/AgentRows.h"

#include <gtest/gtest.h>

namespace tamb {
namespace {

using test::agentRow;
using test::child;
using test::manualRow;
using test::testNow;

// One row of a table test: a label printed when the check fails, the rows given to listedAgents,
// the subtitle facts, and the text headerSubtitle must give.
struct SubtitleCase {
    const char *name;
    std::vector<AgentRow> rows;
    SubtitleFacts facts;
    std::string expected;
};

// Returns a changed copy so that a case can build its row in one expression inside the brace list.
AgentRow withKind(AgentRow row, std::optional<std::string> kind)
{
    row.kind = std::move(kind);
    return row;
}

AgentRow withChildren(AgentRow row, std::vector<AgentRow::Child> children)
{
    row.children = std::move(children);
    return row;
}

TEST(HeaderSubtitle, FirstRuleThatAppliesGivesTheText)
{
    // 5400 s is 90 minutes after testNow. It matches the offset given to agentRow below, and it is
    // formatted by the same TimeText::shortTime, so the expected text follows whatever format that
    // function gives.
    const Date later = testNow + 5400;
    const std::string laterText = TimeText::shortTime(later);
    // The cases show the order of the rules. A refused hold comes first (next test). After it, a
    // blocked agent with a deadline, then a running manual hold, then working agents, then the
    // latest deadline, then a system set never to sleep, then the default text. A kind is shown in
    // lower case ("Approval" gives "needs approval"), and each further blocked agent adds to the
    // count: two give "+1", three give "+2". The first two SubtitleFacts flags are the manual hold
    // running and the system never sleeping.
    const std::vector<SubtitleCase> cases = {
        {"nothing at all", {}, {}, "Sleep works as usual"},
        {"one blocked with its kind in lower case",
         {withKind(agentRow("api", ProgramState::blocked, 1800), "Approval")},
         {},
         "api: needs approval"},
        {"blocked without a kind", {agentRow("api", ProgramState::blocked, 1800)}, {}, "api: needs you"},
        {"two blocked and one working: the first blocked and +1",
         {agentRow("a", ProgramState::working, 600), agentRow("b", ProgramState::blocked, 1800),
          agentRow("c", ProgramState::blocked, 1800)},
         {},
         "b: needs you +1"},
        {"three blocked add +2",
         {agentRow("a", ProgramState::blocked, 60), agentRow("b", ProgramState::blocked, 60),
          agentRow("c", ProgramState::blocked, 60)},
         {},
         "a: needs you +2"},
        {"blocked without a deadline does not count",
         {agentRow("a", ProgramState::blocked)},
         {},
         "Sleep works as usual"},
        {"one working", {agentRow("a", ProgramState::working, 600)}, {}, "1 agent working"},
        {"a subagent working counts for its row",
         {withChildren(agentRow("a", ProgramState::done, 300),
                       {child("t", ProgramState::working, std::nullopt, true)})},
         {},
         "1 agent working"},
        {"two working",
         {agentRow("a", ProgramState::working, 600), agentRow("b", ProgramState::working, 60)},
         {},
         "2 agents working"},
        {"finished agents: the latest deadline",
         {agentRow("a", ProgramState::done, 60), agentRow("b", ProgramState::error, 5400)},
         {},
         "Sleep allowed after " + laterText},
        {"manual hold alone", {manualRow(testNow + 600)}, {true, false}, "Kept awake by you"},
        {"a running manual hold comes before the latest deadline",
         {manualRow(testNow + 7200), agentRow("a", ProgramState::done, 300)},
         {true, false},
         "Kept awake by you"},
        {"blocked still wins over a manual hold",
         {manualRow(testNow + 7200), agentRow("a", ProgramState::blocked, 300)},
         {true, false},
         "a: needs you"},
        {"manual hold wins over a system that never sleeps",
         {manualRow(Date::distantFuture())},
         {true, true},
         "Kept awake by you"},
        {"never sleeping", {}, {false, true}, "Not holding; the system is set never to sleep"},
        {"a deadline in the distant future falls through",
         {[] {
             // A finished row whose hold reaches Date::distantFuture counts as having no deadline,
             // so the subtitle falls through to the never-sleep text.
             AgentRow row = agentRow("a", ProgramState::done);
             row.holdUntil = Date::distantFuture();
             return row;
         }()},
         {false, true},
         "Not holding; the system is set never to sleep"},
    };
    // listedAgents drops the manual row before headerSubtitle sees the rows. A manual hold
    // therefore reaches the subtitle only through the first flag of the facts.
    for (const SubtitleCase &c : cases)
        EXPECT_EQ(headerSubtitle(listedAgents(c.rows), c.facts), c.expected) << c.name;
}

// A hold every service refused is told before any other reason: nothing keeps the computer awake.
TEST(HeaderSubtitle, ARefusedHoldComesFirst)
{
    // The third flag says every service refused the hold. It wins even when the other two flags
    // are set.
    const SubtitleFacts refused{false, false, true};
    const std::vector<SubtitleCase> cases = {
        {"one working", {agentRow("a", ProgramState::working, 600)}, refused, "The system refused to stay awake"},
        {"a blocked agent and a manual hold",
         {manualRow(testNow + 7200), agentRow("a", ProgramState::blocked, 300)},
         {true, true, true},
         "The system refused to stay awake"},
    };
    for (const SubtitleCase &c : cases)
        EXPECT_EQ(headerSubtitle(listedAgents(c.rows), c.facts), c.expected) << c.name;
}

// A deadline past a year has no time of day worth reading: it falls through like the distant future.
TEST(HeaderSubtitle, DeadlinePastTheHorizonFallsThrough)
{
    const std::vector<AgentRow> withinTheYear = {agentRow("a", ProgramState::done, 5400)};
    // 400 days, or 34,560,000 s, is past the one-year horizon. The first row is 5400 s away and
    // stays within it.
    const std::vector<AgentRow> pastIt = {agentRow("a", ProgramState::done, 400.0 * 24 * 3600)};
    // These calls pass the current time explicitly as the third argument, so the horizon is
    // measured from testNow.
    EXPECT_EQ(headerSubtitle(listedAgents(withinTheYear), {}, testNow),
              "Sleep allowed after " + TimeText::shortTime(testNow + 5400));
    EXPECT_EQ(headerSubtitle(listedAgents(pastIt), {}, testNow), "Sleep works as usual");
}

TEST(ListedAgents, LeaveOutTheManualRowAndKeepTheOrder)
{
    // The manual row sits between the two agents. The result keeps b before a, so listedAgents
    // filters the rows and does not sort them.
    const std::vector<AgentRow> rows = {agentRow("b", ProgramState::working, 60), manualRow(testNow + 60),
                                        agentRow("a", ProgramState::idle)};
    const auto agents = listedAgents(rows);
    ASSERT_EQ(agents.size(), 2u);
    EXPECT_EQ(agents[0]->name, "b");
    EXPECT_EQ(agents[1]->name, "a");
}

TEST(SystemGlyphs, HeatPowerAndCompanion)
{
    using Tint = SystemGlyph::Tint;
    struct Case {
        const char *name;
        ThermalLevel thermal;
        bool onAC;
        std::optional<int> percent;
        bool connected;
        std::vector<SystemGlyph> expected;
    };
    // The connected and disconnected companion glyphs differ only in the tooltip and in the last
    // field, 1.0 against 0.35. The battery glyph uses the same symbol name whatever the
    // percentage.
    const SystemGlyph plug{"powerplug.portrait", "", false, "On AC power", Tint::secondary, 1.0};
    const SystemGlyph connected{"terminal", "", false, "Vek connected", Tint::secondary, 1.0};
    const SystemGlyph notConnected{"terminal", "", false, "Vek not connected", Tint::secondary, 0.35};
    // A nominal thermal level adds no glyph. Fair adds an amber "warm" thermometer, and serious
    // and critical add a red "hot" one. The glyphs come in the order thermal, power, companion.
    const std::vector<Case> cases = {
        {"nominal on mains", ThermalLevel::nominal, true, std::nullopt, true, {plug, connected}},
        {"fair is amber and warm",
         ThermalLevel::fair,
         true,
         std::nullopt,
         false,
         {{"thermometer.medium", "", false, "Running warm", Tint::amber, 1.0}, plug, notConnected}},
        {"serious is red and hot",
         ThermalLevel::serious,
         true,
         std::nullopt,
         true,
         {{"thermometer.medium", "", false, "Running hot", Tint::red, 1.0}, plug, connected}},
        {"critical is red and hot",
         ThermalLevel::critical,
         true,
         std::nullopt,
         true,
         {{"thermometer.medium", "", false, "Running hot", Tint::red, 1.0}, plug, connected}},
        {"battery with a percentage",
         ThermalLevel::nominal,
         false,
         42,
         true,
         {{"battery.75percent", "42%", true, "On battery", Tint::secondary, 1.0}, connected}},
        {"battery without a percentage: an empty text",
         ThermalLevel::nominal,
         false,
         std::nullopt,
         false,
         {{"battery.75percent", "", true, "On battery", Tint::secondary, 1.0}, notConnected}},
    };
    // Whole vectors are compared, so the count and the order of the glyphs are checked as well as
    // their fields.
    for (const Case &c : cases)
        EXPECT_EQ(systemGlyphs(c.thermal, c.onAC, c.percent, c.connected), c.expected) << c.name;
}

TEST(AgentList, EmptyTextAndChildrenLine)
{
    // The empty list's text depends only on whether the companion is connected.
    EXPECT_EQ(agentListEmptyText(true), "No agents reporting.");
    EXPECT_EQ(agentListEmptyText(false), "Waiting for Vek\u2026");

    // childrenLine gives nothing when a row has no children, the child's own title when there is
    // one, and a count such as "2 subagents" when there are more.
    AgentRow row = agentRow("a", ProgramState::working, 60);
    EXPECT_EQ(childrenLine(row), std::nullopt);
    row.children = {child("Explore the tree", ProgramState::working)};
    EXPECT_EQ(childrenLine(row), "Explore the tree");
    row.children.push_back(child("Run tests", ProgramState::done));
    EXPECT_EQ(childrenLine(row), "2 subagents");
}

} // namespace
} // namespace tamb
