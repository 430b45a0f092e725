/*
 * Checks AgentRow::build, which turns a Decision's verdicts and a list of sessions into display
 * rows. All verdicts of one Vek block form one row, with id "vek:" plus the block id. The record
 * with the empty record id is the primary, or else the first one seen, and the rest become
 * children in decision order. These tests fix how names, directory and remote-control flag come
 * from the owner pid's session, how holds and the remote flag combine across a group, and the
 * ordering: holding rows first, then names compared as numbers and letters, with ties kept in
 * order of first appearance. The helpers below fill only the fields a test needs.
 */
#include "core/AgentRow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamb;

namespace {

const Date t0(1'765'900'000.0);

// The helper takes title before app, but the StatusRecord constructor takes app before title, so
// the arguments are swapped on the way in. Every field this helper does not take is left empty.
StatusRecord record(RecordSource source, ProgramState state, Date since,
                    std::optional<std::string> title = std::nullopt, std::optional<std::string> app = std::nullopt,
                    std::optional<int32_t> ownerPID = std::nullopt)
{
    return StatusRecord(std::move(source), state, std::move(app), std::move(title), std::nullopt, std::nullopt,
                        std::nullopt, ownerPID, since, std::nullopt);
}

// By default a verdict holds nothing, is not remote and gives the reason "idle".
RecordVerdict verdict(StatusRecord r, std::optional<Date> holdUntil = std::nullopt, bool isRemote = false,
                      std::string reason = "idle")
{
    return RecordVerdict{std::move(r), holdUntil, isRemote, std::move(reason)};
}

Decision decisionOf(std::vector<RecordVerdict> verdicts)
{
    Decision decision;
    decision.verdicts = std::move(verdicts);
    return decision;
}

// Builds a session with only the pid, the directory and the remote flag set.
ClaudeSession session(int32_t pid, std::optional<std::string> cwd, bool isRemote = false)
{
    ClaudeSession s;
    s.pid = pid;
    s.cwd = std::move(cwd);
    s.isRemote = isRemote;
    return s;
}

// Collects row ids in build order, for checking the sort.
std::vector<std::string> idsOf(const std::vector<AgentRow> &rows)
{
    std::vector<std::string> ids;
    for (const auto &row : rows)
        ids.push_back(row.id);
    return ids;
}

// Collects row names in build order, so a test can check naming and sorting together.
std::vector<std::string> namesOf(const std::vector<AgentRow> &rows)
{
    std::vector<std::string> result;
    for (const auto &row : rows)
        result.push_back(row.name);
    return result;
}

} // namespace

TEST(AgentRow, NoVerdictsGiveNoRows)
{
    // A session with no verdict that names its pid produces no row.
    EXPECT_TRUE(AgentRow::build(Decision{}, {session(1, "/x")}).empty());
}

// The own record comes second in the decision but still becomes the primary, so name, app, kind,
// progress, since, pid, dismissal and reason all come from it. Its message falls back to its
// title. The row's hold is the later of t0 + 300 and t0 + 1000. The children keep decision order;
// a child's title falls back to its app ("cc") and then to "task". The sources still list all
// three records in decision order, the primary included.
TEST(AgentRow, BlockWithOwnRecordAndTwoSubRecordsIsOneRow)
{
    StatusRecord own = record(RecordSource::vek("B1", ""), ProgramState::working, t0 + 5, "build", "make", 4242);
    own.kind = "compile";
    own.progress = 40;
    own.isDismissed = true;
    const Decision decision = decisionOf({
        verdict(record(RecordSource::vek("B1", "a"), ProgramState::done, t0, std::nullopt, "cc"), t0 + 300, false,
                "done"),
        verdict(own, t0 + 1000, false, "working"),
        verdict(record(RecordSource::vek("B1", "a/b"), ProgramState::working, t0 + 10), std::nullopt, false,
                "working, expired"),
    });
    const auto rows = AgentRow::build(decision, {});
    ASSERT_EQ(rows.size(), 1u);
    const AgentRow &row = rows[0];
    EXPECT_EQ(row.id, "vek:B1");
    EXPECT_EQ(row.name, "build");
    EXPECT_EQ(row.app, "make");
    EXPECT_EQ(row.origin, AgentRow::Origin::vek("B1"));
    // The origin keeps the block id, and its label is fixed text.
    EXPECT_EQ(row.origin.label(), "Vek \xC2\xB7 OSC 7501");
    EXPECT_EQ(row.state, ProgramState::working);
    EXPECT_EQ(row.kind, "compile");
    EXPECT_EQ(row.message, "build") << "the title stands in for a missing message";
    EXPECT_EQ(row.progress, 40);
    EXPECT_EQ(row.since, t0 + 5);
    EXPECT_EQ(row.pid, 4242);
    EXPECT_EQ(row.cwd, std::nullopt);
    EXPECT_EQ(row.holdUntil, t0 + 1000);
    EXPECT_TRUE(row.isDismissed);
    EXPECT_EQ(row.reason, "working");
    const std::vector<AgentRow::Child> children = {
        {R"(vek(blockID: "B1", recordID: "a"))", "cc", ProgramState::done, std::nullopt, t0 + 300},
        {R"(vek(blockID: "B1", recordID: "a/b"))", "task", ProgramState::working, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(row.children, children);
    EXPECT_EQ(row.childTitles(), (std::vector<std::string>{"cc", "task"}));
    EXPECT_EQ(row.sources,
              (std::vector<RecordSource>{RecordSource::vek("B1", "a"), RecordSource::vek("B1", ""),
                                         RecordSource::vek("B1", "a/b")}));
}

// Without an own record, the first sub-record in decision order ("a") becomes the primary, and
// "a/b" is the only child.
TEST(AgentRow, BlockOfOnlySubRecordsTakesTheFirstAsPrimary)
{
    StatusRecord older = record(RecordSource::vek("B", "a"), ProgramState::working, t0, "tests");
    older.message = "running 12 of 40";
    const Decision decision = decisionOf({
        verdict(older, t0 + 60, false, "working"),
        verdict(record(RecordSource::vek("B", "a/b"), ProgramState::idle, t0 + 1, "lint")),
    });
    const auto rows = AgentRow::build(decision, {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "tests");
    EXPECT_EQ(rows[0].message, "running 12 of 40");
    EXPECT_EQ(rows[0].childTitles(), std::vector<std::string>{"lint"});
    EXPECT_EQ(rows[0].sources.size(), 2u);
}

// The row name is the last part of the owner session's directory, with trailing slashes ignored. A
// relative path stays whole, and "/" stays "/". An empty or absent directory, or no session with
// the owner pid, falls back to the record's app. The first session with the pid wins, remote flag
// included. The row's cwd is the session's text unchanged, trailing slashes kept.
TEST(AgentRow, OwnerSessionSuppliesNameDirectoryAndRemoteControl)
{
    const struct {
        const char *name;
        std::vector<ClaudeSession> sessions;
        std::string expectedName;
        std::optional<std::string> expectedCwd;
        bool remoteControl;
    } cases[] = {
        {"session directory",
         {session(77, "/home/mara/src/harbor-api", true)},
         "harbor-api",
         "/home/mara/src/harbor-api",
         true},
        {"trailing slashes",
         {session(77, "/home/mara/src/harbor-api//")},
         "harbor-api",
         "/home/mara/src/harbor-api//",
         false},
        {"relative directory", {session(77, "harbor")}, "harbor", "harbor", false},
        {"root directory", {session(77, "/")}, "/", "/", false},
        {"empty directory", {session(77, "", true)}, "claude", "", true},
        {"no directory", {session(77, std::nullopt)}, "claude", std::nullopt, false},
        {"no session", {session(78, "/elsewhere", true)}, "claude", std::nullopt, false},
        {"first of two with the pid",
         {session(77, "/a/first", true), session(77, "/b/second")},
         "first",
         "/a/first",
         true},
        {"first of two, not remote",
         {session(77, "/a/first"), session(77, "/b/second", true)},
         "first",
         "/a/first",
         false},
    };
    for (const auto &c : cases) {
        const Decision decision = decisionOf({verdict(
            record(RecordSource::vek("B", ""), ProgramState::working, t0, std::nullopt, "claude", 77), t0 + 60)});
        const auto rows = AgentRow::build(decision, c.sessions);
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].name, c.expectedName) << c.name;
        EXPECT_EQ(rows[0].cwd, c.expectedCwd) << c.name;
        EXPECT_EQ(rows[0].remoteControlEnabled, c.remoteControl) << c.name;
    }
}

// The record's source pid is -5 and a session with pid -5 exists, but with no owner pid nothing is
// looked up. The name therefore comes from the app, and remote control stays off.
TEST(AgentRow, SessionIsFoundOnlyThroughTheOwnerPid)
{
    // A session record whose owner pid is absent does not look its session up by its source pid.
    const Decision decision = decisionOf({verdict(
        record(RecordSource::claudeSession(-5), ProgramState::idle, t0, std::nullopt, "claude-code", std::nullopt))});
    const auto rows = AgentRow::build(decision, {session(-5, "/repo", true)});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "claude:-5");
    EXPECT_EQ(rows[0].name, "claude-code");
    EXPECT_EQ(rows[0].origin, AgentRow::Origin::claudeSession());
    EXPECT_EQ(rows[0].origin.label(), "Claude session file");
    EXPECT_FALSE(rows[0].remoteControlEnabled);
}

// The row's hold is the latest hold in the group, children included: t0 + 500 beats t0 + 90. In
// these cases the row is remote only when a remote verdict holds and is not working. It holds for
// work only when a working or done verdict holds; a blocked or idle hold does not count, and
// neither does a working child without a hold.
TEST(AgentRow, RemoteAndHoldUntilAcrossTheGroup)
{
    const RecordSource own = RecordSource::vek("B", "");
    const RecordSource a = RecordSource::vek("B", "a");
    const RecordSource b = RecordSource::vek("B", "b");
    const struct {
        const char *name;
        std::vector<RecordVerdict> verdicts;
        std::optional<Date> holdUntil;
        bool isRemote;
        bool holdingForWork;
    } cases[] = {
        {"only remote verdict is working",
         {verdict(record(own, ProgramState::working, t0), t0 + 60, true)},
         t0 + 60,
         false,
         true},
        {"remote idle that holds", {verdict(record(own, ProgramState::idle, t0), t0 + 60, true)}, t0 + 60, true, false},
        {"remote idle that no longer holds",
         {verdict(record(own, ProgramState::idle, t0), std::nullopt, true)},
         std::nullopt,
         false,
         false},
        {"remote child done and holding",
         {verdict(record(own, ProgramState::working, t0), t0 + 60, true),
          verdict(record(a, ProgramState::done, t0), t0 + 30, true)},
         t0 + 60,
         true,
         true},
        {"own record past its cap, done child holds",
         {verdict(record(own, ProgramState::working, t0), std::nullopt),
          verdict(record(a, ProgramState::done, t0 + 1), t0 + 90)},
         t0 + 90,
         false,
         true},
        {"holding only through a child",
         {verdict(record(own, ProgramState::idle, t0)), verdict(record(a, ProgramState::blocked, t0 + 1), t0 + 40)},
         t0 + 40,
         false,
         false},
        {"two children holding, the later wins",
         {verdict(record(own, ProgramState::idle, t0)), verdict(record(a, ProgramState::working, t0 + 1), t0 + 500),
          verdict(record(b, ProgramState::done, t0 + 2), t0 + 90)},
         t0 + 500,
         false,
         true},
        {"working child without a hold",
         {verdict(record(own, ProgramState::idle, t0), t0 + 10),
          verdict(record(a, ProgramState::working, t0 + 1), std::nullopt)},
         t0 + 10,
         false,
         false},
        {"nothing holds", {verdict(record(own, ProgramState::working, t0))}, std::nullopt, false, false},
    };
    for (const auto &c : cases) {
        const auto rows = AgentRow::build(decisionOf(c.verdicts), {});
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].holdUntil, c.holdUntil) << c.name;
        EXPECT_EQ(rows[0].isRemote, c.isRemote) << c.name;
        EXPECT_EQ(rows[0].isHoldingForWork(), c.holdingForWork) << c.name;
    }
}

// A manual record is named "Manual" whatever its title says. Although it is working and holds
// until t0 + 3600, it never counts as holding for work.
TEST(AgentRow, ManualRowIsNamedManualAndNeverHoldsForWork)
{
    StatusRecord manual = record(RecordSource::manual(), ProgramState::working, t0, "ignored", "tamb");
    manual.expiresAt = t0 + 3600;
    const auto rows = AgentRow::build(decisionOf({verdict(manual, t0 + 3600, false, "manual hold")}), {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "manual");
    EXPECT_EQ(rows[0].name, "Manual");
    EXPECT_TRUE(rows[0].isManual());
    EXPECT_EQ(rows[0].origin.label(), "Manual hold");
    EXPECT_EQ(rows[0].holdUntil, t0 + 3600);
    EXPECT_FALSE(rows[0].isHoldingForWork());
    EXPECT_EQ(rows[0].reason, "manual hold");
}

// Block 1 is named by its title, block 2 by its app and block 3 by the fixed "program". Sorting by
// name then puts them in the order app, program, title.
TEST(AgentRow, NameFallsBackToTitleThenAppThenProgram)
{
    const Decision decision = decisionOf({
        verdict(record(RecordSource::vek("1", ""), ProgramState::idle, t0, "title", "app")),
        verdict(record(RecordSource::vek("2", ""), ProgramState::idle, t0, std::nullopt, "app")),
        verdict(record(RecordSource::vek("3", ""), ProgramState::idle, t0)),
    });
    EXPECT_EQ(namesOf(AgentRow::build(decision, {})), (std::vector<std::string>{"app", "program", "title"}));
}

// The holders come first, ordered by name and not by how long they hold. Case is ignored ("alpha"
// before "Beta"), and digit runs compare by value ("job 9" before "job 10", "agent 2" before
// "agent 10").
TEST(AgentRow, HoldingRowsFirstThenNamesInFileManagerOrder)
{
    auto row = [](std::string block, std::string title, std::optional<Date> holdUntil) {
        return verdict(record(RecordSource::vek(std::move(block), ""), ProgramState::working, t0, std::move(title)),
                       holdUntil);
    };
    const Decision decision = decisionOf({
        row("n1", "aardvark", std::nullopt),
        row("h1", "job 10", t0 + 5),
        row("h2", "Beta", t0 + 50),
        row("n2", "Zulu", std::nullopt),
        row("h3", "job 9", t0 + 500),
        row("h4", "alpha", t0 + 5),
        row("n3", "agent 10", std::nullopt),
        row("n4", "agent 2", std::nullopt),
    });
    const auto rows = AgentRow::build(decision, {});
    EXPECT_EQ(
        namesOf(rows),
        (std::vector<std::string>{"alpha", "Beta", "job 9", "job 10", "aardvark", "agent 2", "agent 10", "Zulu"}));
}

// All five records carry the same name, so the order is first appearance. Block Z's two records
// make one row at the position of its sub-record, ahead of pid 4, even though pid 4 and "A" would
// sort earlier by value.
TEST(AgentRow, IdenticalNamesKeepTheOrderOfFirstAppearance)
{
    const Decision decision = decisionOf({
        verdict(record(RecordSource::claudeSession(30), ProgramState::idle, t0, std::nullopt, "claude")),
        verdict(record(RecordSource::vek("Z", "x"), ProgramState::idle, t0 + 1, std::nullopt, "claude")),
        verdict(record(RecordSource::claudeSession(4), ProgramState::idle, t0 + 2, std::nullopt, "claude")),
        verdict(record(RecordSource::vek("Z", ""), ProgramState::idle, t0 + 3, "claude")),
        verdict(record(RecordSource::vek("A", ""), ProgramState::idle, t0 + 4, std::nullopt, "claude")),
    });
    EXPECT_EQ(idsOf(AgentRow::build(decision, {})),
              (std::vector<std::string>{"claude:30", "vek:Z", "claude:4", "vek:A"}));
}

// Two builds from the same decision compare equal. Changing remoteControlEnabled alone, or
// clearing sources alone, must make the rows differ.
TEST(AgentRow, EqualityCoversEveryField)
{
    const Decision decision = decisionOf(
        {verdict(record(RecordSource::vek("B", ""), ProgramState::working, t0, "t"), t0 + 1, false, "working")});
    const AgentRow base = AgentRow::build(decision, {}).at(0);
    EXPECT_EQ(base, AgentRow::build(decision, {}).at(0));
    AgentRow changed = base;
    changed.remoteControlEnabled = true;
    EXPECT_NE(base, changed);
    changed = base;
    changed.sources.clear();
    EXPECT_NE(base, changed);
}
