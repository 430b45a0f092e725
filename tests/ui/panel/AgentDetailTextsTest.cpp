// The detail page's facts, holding texts and the summary "Copy" puts on the clipboard.

#include "ui/panel/AgentDetailTexts.h"
#include "app/TimeText.h"
#include "ui/panel/AgentRows.h"

#include <gtest/gtest.h>

namespace tamb {
namespace {

using test::agentRow;
using test::child;
using test::manualRow;
using test::testNow;

// Each row differs in one way from agentRow's plain companion row. Without a holding time,
// agentRow gives a reason in place of holdUntil. The expected texts show which case wins:
// dismissed, then not holding, then a hold to the distant future, then working, then working
// subagents, then a finished row still holding.
TEST(HoldingText, FirstThatApplies)
{
    AgentRow dismissed = agentRow("a", ProgramState::blocked);
    dismissed.isDismissed = true;
    AgentRow notHolding = agentRow("a", ProgramState::done);
    // Replaces the builder's reason to show that the text quotes the row's own reason in
    // parentheses.
    notHolding.reason = "finished over 5m ago";
    AgentRow working = agentRow("a", ProgramState::working, 3600);
    AgentRow subagents = agentRow("a", ProgramState::blocked, 3600);
    // A blocked parent with one working child that holds: the text credits the subagents, not the
    // parent.
    subagents.children = {child("t", ProgramState::working, std::nullopt, true)};
    // Done but held for 5400 s: the text gives the clock time and "1h30 from now".
    AgentRow finished = agentRow("a", ProgramState::done, 5400);

    // The expected clock time comes from TimeText::shortTime, so the test follows whatever format
    // that uses.
    const std::string hour = TimeText::shortTime(testNow + 3600);
    struct Case {
        const char *name;
        AgentRow row;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"dismissed", dismissed, "No, you let it sleep"},
        {"not holding gives the policy's reason", notHolding, "No (finished over 5m ago)"},
        {"until stopped", manualRow(Date::distantFuture()), "Until you stop it"},
        {"working itself", working, "While working, at most until " + hour},
        {"its subagents working", subagents, "While subagents are working, at most until " + hour},
        {"finished, holding a while", finished, "Until " + TimeText::shortTime(testNow + 5400) + ", 1h30 from now"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(holdingText(c.row, testNow), c.expected) << c.name;
}

// Being away alone still reads as off: only remoteControlEnabled switches the text, and isRemote
// then chooses between the away and present wording.
TEST(RemoteText, FromRemoteControlAndPresence)
{
    AgentRow row = agentRow("a", ProgramState::working, 60);
    EXPECT_EQ(remoteText(row), "Remote control off");
    row.isRemote = true;
    EXPECT_EQ(remoteText(row), "Remote control off");
    row.remoteControlEnabled = true;
    EXPECT_EQ(remoteText(row), "You're away; holding longer for phone replies");
    row.isRemote = false;
    EXPECT_EQ(remoteText(row), "On; you're here, normal timeouts");
}

// Abbreviates only when the path is the home directory or lies under it at a separator. A trailing
// slash on home makes no difference, "/home/alice" is not under "/home/al", and "/" as home leaves
// the path as it is.
TEST(AbbreviatedPath, OnlyTheHomeDirectoryItself)
{
    EXPECT_EQ(abbreviatedPath("/home/al/src/tamb", "/home/al"), "~/src/tamb");
    EXPECT_EQ(abbreviatedPath("/home/al", "/home/al/"), "~");
    EXPECT_EQ(abbreviatedPath("/home/alice/src", "/home/al"), "/home/alice/src");
    EXPECT_EQ(abbreviatedPath("/srv/x", "/home/al"), "/srv/x");
    EXPECT_EQ(abbreviatedPath("/srv/x", "/"), "/srv/x");
}

TEST(DetailFacts, RowsInOrderWithTheOptionalOnes)
{
    // agentRow sets since to 720 s before testNow, which gives "for 12m".
    AgentRow row = agentRow("api", ProgramState::working, 3600);
    // A progress of 0 is still listed, as "0%": a fact appears when its value is set, not when it
    // is nonzero.
    row.progress = 0;
    row.cwd = "/home/al/src/api";
    row.pid = 4242;
    // The origin decides the Source text; with a pid set, the pid follows a middle dot.
    row.origin = AgentRow::Origin::claudeSession();
    const std::vector<DetailFact> facts = detailFacts(row, testNow, "/home/al");
    const std::vector<DetailFact> expected = {
        {"State", "Working for 12m"},
        {"Progress", "0%"},
        {"Holding", "While working, at most until " + TimeText::shortTime(testNow + 3600)},
        {"Remote", "Remote control off"},
        {"Project", "~/src/api"},
        {"Source", "Claude session file \u00b7 pid 4242"},
    };
    EXPECT_EQ(facts, expected);

    // A plain row has no progress, project or pid, leaving four facts: State, Holding, Remote and
    // Source, in that order.
    const AgentRow plain = agentRow("b", ProgramState::idle);
    const std::vector<DetailFact> few = detailFacts(plain, testNow, "/home/al");
    ASSERT_EQ(few.size(), 4u);
    EXPECT_EQ(few[0].label, "State");
    EXPECT_EQ(few[0].value, "Idle for 12m");
    EXPECT_EQ(few[1].label, "Holding");
    EXPECT_EQ(few[3], (DetailFact{"Source", "Vek \u00b7 OSC 7501"}));
}

TEST(ChildStateText, LabelWithoutKindAndProgress)
{
    // The state label drops the kind ("Needs you", not a kind), and progress follows a middle dot
    // even when it is 0.
    EXPECT_EQ(childStateText(child("t", ProgramState::blocked)), "Needs you");
    EXPECT_EQ(childStateText(child("t", ProgramState::working, 40)), "Working \u00b7 40%");
    EXPECT_EQ(childStateText(child("t", ProgramState::done, 0)), "Done \u00b7 0%");
}

TEST(CopyText, LinesOfTheSummary)
{
    AgentRow row = agentRow("api", ProgramState::blocked, 1800);
    row.kind = "approval";
    row.message = "Run the migration?";
    row.cwd = "/home/al/src/api";
    row.pid = 77;
    row.remoteControlEnabled = true;
    row.children = {child("Explore", ProgramState::working), child("Lint", ProgramState::error)};
    // The summary's line order: name and label, message, holding, remote, the unabbreviated
    // project, source with its pid after a space, then each child indented two spaces with its
    // state in lower case.
    EXPECT_EQ(copyText(row, testNow),
              "api: Needs approval\n"
              "Run the migration?\n"
              "holding: Until "
                  + TimeText::shortTime(testNow + 1800)
                  + ", 30m from now\n"
                    "remote: On; you're here, normal timeouts\n"
                    "project: /home/al/src/api\n"
                    "source: Vek \u00b7 OSC 7501 pid 77\n"
                    "  Explore: working\n"
                    "  Lint: error");

    AgentRow empty = agentRow("b", ProgramState::done);
    empty.message = "";
    empty.reason = "done";
    // An empty message still leaves an empty second line, and a row with no cwd and no pid gets no
    // project line and no pid.
    EXPECT_EQ(copyText(empty, testNow),
              "b: Done\n\nholding: No (done)\nremote: Remote control off\nsource: Vek \u00b7 OSC 7501");
}

TEST(LetItSleepTooltip, SpeaksOfTheComputer)
{
    EXPECT_EQ(letItSleepTooltip(), "Stop this agent holding the computer awake until its state changes");
}

} // namespace
} // namespace tamb
