/*
 * Tests StateReport's text. describe() builds the state text from the facts, a decision and the
 * sessions. shown() escapes outside text and cuts it to DisplayText::shownBytes plus an ellipsis.
 * rebuilt() returns a new text only when the facts differ from the last call or after markStale(),
 * and otherwise returns nothing.
 */
#include "app/StateReport.h"

#include "core/DisplayText.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tamb;

namespace {

// Builds a session with only its pid and remote flag set; every other field keeps its default.
ClaudeSession session(int32_t pid, bool remote)
{
    ClaudeSession s;
    s.pid = pid;
    s.isRemote = remote;
    return s;
}

} // namespace

TEST(StateReport, LinesThatTheFactsAndSessionsGive)
{
    // Each case sets up the facts, then looks for one expected line in the text. Remote pids 9, 3
    // and 9, with 5 not remote, give "[3, 9]".
    const struct {
        const char *name;
        std::function<void(StateFacts &)> facts;
        std::vector<ClaudeSession> sessions;
        const char *line;
    } cases[] = {
        {"no remote session", [](StateFacts &) {}, {session(5, false)}, "\nremotePIDs: []\n"},
        {"remote pids sorted, each once",
         [](StateFacts &) {},
         {session(9, true), session(3, true), session(9, true), session(5, false)},
         "\nremotePIDs: [3, 9]\n"},
        {"the companion's path on its one line",
         [](StateFacts &facts) {
             facts.vekConnected = true;
             // The newline in the path is written as the two characters backslash and n, so the
             // path stays on its own line.
             facts.vekPath = "/opt/v\nek";
         },
         {},
         "\nvek: true /opt/v\\nek\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StateFacts facts;
        c.facts(facts);
        const std::string text = StateReport::describe(facts, Decision::empty(), c.sessions);
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

// Outside text is shown escaped and cut to its bound, also when escaping makes each byte several.
TEST(StateReport, ShownTextKeepsItsBoundWhateverItHolds)
{
    const std::string ellipsis = "\u2026";
    const struct {
        const char *name;
        std::string text;
        const char *escaped;
    } cases[] = {
        {"letters", std::string(1000, 'a'), "a"},
        {"C0 controls", std::string(1000, '\x01'), "\\u{1}"},
        {"line feeds", std::string(1000, '\n'), "\\n"},
        {"C1 controls",
         [] {
             std::string text;
             for (int i = 0; i < 500; ++i)
                 text += "\xC2\x85"; // U+0085 NEXT LINE
             return text;
         }(),
         "\\u{85}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = StateReport::shown(c.text);
        EXPECT_LE(shown.size(), DisplayText::shownBytes + ellipsis.size()) << shown.size();
        // rfind with a start position of 0 only matches at the front, so this checks that the
        // shown text begins with the escaped form.
        EXPECT_EQ(shown.rfind(c.escaped, 0), 0u) << shown.substr(0, 20);
        EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
    }
}

// An unchanged pass builds no text: only a changed fact, or the decision or the sessions marked
// changed, give a new one.
TEST(StateReport, RebuildsOnlyWhatCanDiffer)
{
    StateReport report;
    const std::vector<ClaudeSession> sessions;
    StateFacts facts;
    // The first call has nothing to compare with, so it always builds a text.
    ASSERT_TRUE(report.rebuilt(facts, Decision::empty(), sessions));
    EXPECT_FALSE(report.rebuilt(facts, Decision::empty(), sessions));

    facts.batteryPercent = 40;
    const std::optional<std::string> text = report.rebuilt(facts, Decision::empty(), sessions);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("  battery: 40%  "), std::string::npos) << *text;
    EXPECT_FALSE(report.rebuilt(facts, Decision::empty(), sessions));

    report.markStale();
    // markStale() forces a rebuild with unchanged input, and that gives the same text as before.
    EXPECT_EQ(report.rebuilt(facts, Decision::empty(), sessions), text);
    EXPECT_FALSE(report.rebuilt(facts, Decision::empty(), sessions));
}
