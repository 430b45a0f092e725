/*
 * Checks VekParser on whole watcher lines and on listing outputs, together with DisplayText
 * cleaning and shortening, VekStatus::record and date parsing. Line helpers wrap a payload at each
 * nesting level for session "S" and block "B": session event, block event, status changed and
 * status removed. A case therefore writes only its innermost JSON. status and with build the
 * expected VekStatus, and changed wraps it as the event those helpers produce. Fixture files
 * supply a recorded watcher session, a client list and version output.
 */
#include "core/VekParser.h"
#include "FixtureText.h"
#include "core/DisplayText.h"
#include "core/StrictJson.h"
#include "support/VekLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using namespace tamb;
namespace vekLine = tamb::test::vekLine;

namespace {

std::string sessionEventLine(const std::string &event)
{
    return vekLine::sessionEvent("S", event);
}

// Adds no creator_name or name, so each case supplies both; a block event lacking the terminal
// creator gives no event.
std::string blockEventLine(const std::string &blockPayload)
{
    return sessionEventLine(R"({"type":"block_event","payload":)" + blockPayload + "}");
}

std::string changedLine(const std::string &statusPayload)
{
    return vekLine::blockEvent("S", "B", "program_status_changed", statusPayload);
}

std::string removedLine(const std::string &statusPayload)
{
    return vekLine::blockEvent("S", "B", "program_status_removed", statusPayload);
}

// The empty inner id takes precedence over the record's own id, so recordID stays empty unless a
// case sets it.
std::string recordLine(const std::string &record)
{
    return changedLine(R"({"id":"","record":)" + record + "}");
}

// Sets only id and state; every other field keeps its default, matching a record that omits it.
VekStatus status(std::string recordID, ProgramState state)
{
    VekStatus s;
    s.recordID = std::move(recordID);
    s.state = state;
    return s;
}

template<class Change>
VekStatus with(VekStatus s, Change change)
{
    change(s);
    return s;
}

VekEvent changed(VekStatus s)
{
    return VekEvent::statusChanged("S", "B", std::move(s));
}

} // namespace

// The fixture is read one line per getline, and the event from line i must equal expected[i]. The
// fraction in updatedAt shows that fractional seconds of the line's time are kept.
TEST(VekParser, ReadsAWatcherSession)
{
    std::istringstream lines(fixtureText("vek/watch-session.jsonl"));
    std::vector<std::optional<VekEvent>> events;
    for (std::string line; std::getline(lines, line);)
        events.push_back(VekParser::event(line));

    VekStatus first = status("", ProgramState::working);
    first.app = "Claude Code";
    first.title = "Refactorparser";
    first.kind = "agent";
    first.message = "Reading files[0m";
    first.progress = 40;
    first.ownerPID = 4242;
    first.updatedAt = Date(1740820527.25);
    VekStatus second = status("task/2", ProgramState::blocked);
    second.app = "codex";
    second.updatedAt = Date(1740820560);

    const std::vector<std::optional<VekEvent>> expected = {
        VekEvent::statusChanged("s-1f3a", "blk-7", first),
        VekEvent::statusChanged("s-1f3a", "blk-7", second),
        VekEvent::ready(),
        std::nullopt, // another creator's block
        VekEvent::statusRemoved("s-1f3a", "blk-7", {"task/2"}),
        VekEvent::blockClosed("s-1f3a", "blk-7"),
        VekEvent::sessionDestroyed("s-1f3a"),
    };
    // ASSERT stops the test when the counts differ, before events[i] could read past the end.
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(events[i], expected[i]) << "line " << i + 1;
}

// Each line must give nullopt. That covers anything other than a single JSON object, and a
// required key that is missing or wrongly typed at any level. It also covers a block event not
// from the terminal creator, and an unknown type, event name or state, where the case matters. A
// listed key of the wrong type fails even under tamb_ready, and a bad record fails even on a
// removal that never uses it.
TEST(VekParser, LinesThatGiveNoEvent)
{
    const struct {
        const char *name;
        std::string line;
    } cases[] = {
        {"empty", ""},
        {"blanks", "   "},
        {"not JSON", "hello"},
        {"array", "[1,2]"},
        {"string", R"("tamb_ready")"},
        {"number", "42"},
        {"two objects", R"({"type":"tamb_ready"}{"type":"tamb_ready"})"},
        {"ready in other case", R"({"type":"TAMB_READY"})"},
        {"ready with a wrongly typed listed key", R"({"type":"tamb_ready","payload":{"session_id":5}})"},
        {"ready with a payload that is no object", R"({"type":"tamb_ready","payload":"x"})"},
        {"type missing", R"({"payload":{}})"},
        {"type null", R"({"type":null})"},
        {"type a number", R"({"type":1})"},
        {"unknown type", R"({"type":"session_renamed","payload":{"session_id":"S"}})"},
        {"created without session", R"({"type":"session_created","payload":{}})"},
        {"created session without id", R"({"type":"session_created","payload":{"session":{}}})"},
        {"destroyed without payload", R"({"type":"session_destroyed"})"},
        {"destroyed without session id", R"({"type":"session_destroyed","payload":{}})"},
        {"session event without session id",
         R"({"type":"session_event","payload":{"event":{"type":"block_closed","payload":{"block_id":"B"}}}})"},
        {"session event without event", R"({"type":"session_event","payload":{"session_id":"S"}})"},
        {"event without type", sessionEventLine(R"({"payload":{"block_id":"B"}})")},
        {"unknown event type", sessionEventLine(R"({"type":"block_opened","payload":{"block_id":"B"}})")},
        {"block closed without block id", sessionEventLine(R"({"type":"block_closed","payload":{}})")},
        {"block closed without payload", sessionEventLine(R"({"type":"block_closed"})")},
        {"creator missing", blockEventLine(R"({"block_id":"B","name":"program_status_removed","payload":{"ids":[]}})")},
        {"other creator",
         blockEventLine(
             R"({"block_id":"B","creator_name":"com.example","name":"program_status_removed","payload":{"ids":[]}})")},
        {"name missing", blockEventLine(R"({"block_id":"B","creator_name":"com.brightmantle.terminal","payload":{}})")},
        {"unknown name",
         blockEventLine(
             R"({"block_id":"B","creator_name":"com.brightmantle.terminal","name":"program_output","payload":{}})")},
        {"removed without inner payload",
         blockEventLine(
             R"({"block_id":"B","creator_name":"com.brightmantle.terminal","name":"program_status_removed"})")},
        {"removed with a number among ids", removedLine(R"({"ids":["a",3]})")},
        {"removed with a bad unused record", removedLine(R"({"ids":[],"record":{"state":5}})")},
        {"changed without record", changedLine(R"({"id":"x"})")},
        {"record without state", recordLine(R"({"app":"a"})")},
        {"state in other case", recordLine(R"({"state":"Working"})")},
        {"unknown state", recordLine(R"({"state":"busy"})")},
        {"fractional progress", recordLine(R"({"state":"working","progress":40.5})")},
        {"progress as text", recordLine(R"({"state":"working","progress":"40"})")},
        {"owner without pid", recordLine(R"({"state":"working","owner":{}})")},
        {"pid past 32 bits", recordLine(R"({"state":"working","owner":{"pid":2147483648}})")},
        {"title a number", recordLine(R"({"state":"idle","title":7})")},
        {"updated_at a number", recordLine(R"({"state":"idle","updated_at":0})")},
        {"number too large to be finite", recordLine(R"({"state":"idle","x":1e400})")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VekParser::event(c.line), std::nullopt) << c.name;
}

// Extra keys are ignored and a trailing CR is accepted. block_closed is taken from any creator.
// Absent or null ids give an empty removal list that keeps the given order. The inner id is used
// when it is a string, even an empty one; otherwise the record's id, otherwise "". effective_app,
// even empty, replaces app. Progress is dropped outside 0..100 and on done. An unreadable
// updated_at string leaves the time absent, whereas a number there fails the line.
TEST(VekParser, LinesThatGiveEvents)
{
    const struct {
        const char *name;
        std::string line;
        VekEvent expected;
    } cases[] = {
        {"ready with extra keys", R"({"type":"tamb_ready","version":2,"payload":{"other":true}})", VekEvent::ready()},
        {"carriage return before the break", "{\"type\":\"tamb_ready\"}\r", VekEvent::ready()},
        {"created", R"({"type":"session_created","payload":{"session":{"session_id":"S2"}}})",
         VekEvent::sessionCreated("S2")},
        {"destroyed", vekLine::sessionDestroyed("S"), VekEvent::sessionDestroyed("S")},
        {"closed from another creator",
         sessionEventLine(R"({"type":"block_closed","payload":{"block_id":"B","creator_name":"x"}})"),
         VekEvent::blockClosed("S", "B")},
        {"closed without creator", sessionEventLine(R"({"type":"block_closed","payload":{"block_id":"B"}})"),
         VekEvent::blockClosed("S", "B")},
        {"removed without ids", removedLine("{}"), VekEvent::statusRemoved("S", "B", {})},
        {"removed with null ids", removedLine(R"({"ids":null})"), VekEvent::statusRemoved("S", "B", {})},
        {"removed ids in order", removedLine(R"({"ids":["b","a/1"]})"),
         VekEvent::statusRemoved("S", "B", {"b", "a/1"})},
        {"empty inner id beats record id", changedLine(R"({"id":"","record":{"id":"R","state":"idle"}})"),
         changed(status("", ProgramState::idle))},
        {"absent inner id falls back to record id", changedLine(R"({"record":{"id":"R","state":"idle"}})"),
         changed(status("R", ProgramState::idle))},
        {"null inner id falls back to record id", changedLine(R"({"id":null,"record":{"id":"R","state":"idle"}})"),
         changed(status("R", ProgramState::idle))},
        {"both ids absent", changedLine(R"({"record":{"state":"done"}})"), changed(status("", ProgramState::done))},
        {"empty effective app wins", recordLine(R"({"state":"idle","app":"a","effective_app":""})"),
         changed(with(status("", ProgramState::idle), [](VekStatus &s) { s.app = ""; }))},
        {"app alone", recordLine(R"({"state":"idle","app":"a","effective_app":null})"),
         changed(with(status("", ProgramState::idle), [](VekStatus &s) { s.app = "a"; }))},
        {"progress past 100 dropped", recordLine(R"({"state":"working","progress":150})"),
         changed(status("", ProgramState::working))},
        {"negative progress dropped", recordLine(R"({"state":"working","progress":-1})"),
         changed(status("", ProgramState::working))},
        {"progress on done dropped", recordLine(R"({"state":"done","progress":50})"),
         changed(status("", ProgramState::done))},
        {"progress 0 on blocked kept", recordLine(R"({"state":"blocked","progress":0})"),
         changed(with(status("", ProgramState::blocked), [](VekStatus &s) { s.progress = 0; }))},
        {"progress 100 on blocked kept", recordLine(R"({"state":"blocked","progress":100})"),
         changed(with(status("", ProgramState::blocked), [](VekStatus &s) { s.progress = 100; }))},
        {"owner null", recordLine(R"({"state":"error","owner":null})"), changed(status("", ProgramState::error))},
        {"negative pid at the range's end", recordLine(R"({"state":"error","owner":{"pid":-2147483648}})"),
         changed(with(status("", ProgramState::error), [](VekStatus &s) { s.ownerPID = INT32_MIN; }))},
        {"unreadable time leaves it absent", recordLine(R"({"state":"idle","updated_at":"2025-03-01 09:15"})"),
         changed(status("", ProgramState::idle))},
        {"kind cleaned like the title", recordLine(R"({"state":"idle","kind":"a\tb"})"),
         changed(with(status("", ProgramState::idle), [](VekStatus &s) { s.kind = "ab"; }))},
        {"title and message cleaned", recordLine(R"({"state":"idle","title":"two\nlines\t!","msg":"\u0007\r\n"})"),
         changed(with(status("", ProgramState::idle),
                      [](VekStatus &s) {
                          s.title = "twolines!";
                          s.message = "";
                      }))},
        {"broken UTF-8 in a text", recordLine("{\"state\":\"idle\",\"title\":\"caf\xC3\"}"),
         changed(with(status("", ProgramState::idle), [](VekStatus &s) { s.title = "caf\xEF\xBF\xBD"; }))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VekParser::event(c.line), c.expected) << c.name;
}

TEST(VekParser, DeeplyNestedLinesAreReadWithoutCrashing)
{
    const std::string nested = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    EXPECT_EQ(VekParser::event(nested), std::nullopt);
    // Deeper than any real line may nest: turned down whole; within the bound an unknown member is
    // skipped.
    EXPECT_EQ(VekParser::event(R"({"type":"tamb_ready","extra":)" + nested + "}"), std::nullopt);
    // The outer object takes one level, so maxNesting - 1 brackets inside it reach the bound
    // exactly and still parse.
    const size_t deepest = StrictJson::maxNesting - 1;
    EXPECT_EQ(VekParser::event(R"({"type":"tamb_ready","extra":)" + std::string(deepest, '[')
                               + std::string(deepest, ']') + "}"),
              VekEvent::ready());
    // Deep nesting and a number past the finite range are both present; the line gives no event.
    EXPECT_EQ(VekParser::event(R"({"type":"tamb_ready","extra":)" + std::string(1'000'000, '[') + "1e999"
                               + std::string(1'000'000, ']') + "}"),
              std::nullopt);
}

// Every text of a record that the log, the state file, the inhibitor's reason or a row's name shows
// comes from a line anyone who writes to the companion may shape: each is cleaned as titles are.
TEST(VekParser, HostileFieldsAreCleanedLikeTitlesAndIdsKeptAsTheyCame)
{
    // json is spliced into the line unquoted, so its escapes are decoded by the parser under test.
    const struct {
        const char *name;
        const char *json; // as written in the line, escapes and all
        std::string shown;
    } cases[] = {
        {"right-to-left override", R"(\u202Eexe.txt)", "exe.txt"},
        {"isolates", R"(\u2066a\u2069\u2067b\u2069)", "ab"},
        {"line break and tab", R"(two\nlines\tx)", "twolinesx"},
        {"terminal escape", R"(\u001B[2J\u001B]0;title\u0007)", "[2J]0;title"},
        {"delete and C1 controls", R"(a\u007Fb\u0085c\u009Bd)", "abcd"},
        {"NUL", R"(a\u0000b)", "ab"},
        {"joined emoji keeps its joiner", R"(\uD83D\uDC69\u200D\uD83D\uDCBB)",
         "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},
        {"plain text stays", "claude-code/task 2", "claude-code/task 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.json;
        // Puts the same text into id, kind and the chosen app key, so app and effective_app are
        // each checked.
        const auto record = [&](const char *appKey) {
            return R"({"id":")" + text + R"(","state":"working","kind":")" + text + R"(",")" + appKey + R"(":")" + text
                + R"("})";
        };
        // The id is a key, kept as it came; it is cleaned only where it is shown.
        const std::string id = nlohmann::json::parse("\"" + text + "\"").get<std::string>();
        const VekStatus expected = with(status(id, ProgramState::working), [&](VekStatus &s) {
            s.app = c.shown;
            s.kind = c.shown;
        });
        EXPECT_EQ(VekParser::event(changedLine(R"({"record":)" + record("app") + "}")), changed(expected));
        EXPECT_EQ(VekParser::event(changedLine(R"({"record":)" + record("effective_app") + "}")), changed(expected));
        // The same text as the inner id must win over the absent record id and stay uncleaned.
        EXPECT_EQ(VekParser::event(changedLine(R"({"id":")" + text + R"(","record":{"state":"working","app":")" + text
                                               + R"(","kind":")" + text + R"("}})")),
                  changed(expected));
        // Removal ids are kept exactly as decoded, in order, next to a plain id.
        EXPECT_EQ(VekParser::event(removedLine(R"({"ids":[")" + text + R"(","plain"]})")),
                  VekEvent::statusRemoved("S", "B", {id, "plain"}));
    }
}

// record builds a StatusRecord from the block id and the observed time, carrying every other field
// across unchanged. stateSince is updatedAt, but never later than observed, and observed when
// there is no update time. An update an hour earlier keeps observed - 3600, while one 60 seconds
// ahead becomes observed itself.
TEST(VekStatus, RecordStartsNoLaterThanItWasObserved)
{
    const Date observed(1'740'820'000);
    const struct {
        const char *name;
        std::optional<Date> updatedAt;
        Date stateSince;
    } cases[] = {
        {"no update time", std::nullopt, observed},
        {"an hour before", observed - 3600, observed - 3600},
        {"in the future", observed + 60, observed},
        {"same instant", observed, observed},
    };
    for (const auto &c : cases) {
        VekStatus s = status("a/b", ProgramState::blocked);
        s.app = "app";
        s.title = "title";
        s.kind = "kind";
        s.message = "message";
        s.progress = 7;
        s.ownerPID = 99;
        s.updatedAt = c.updatedAt;
        StatusRecord expected(RecordSource::vek("blk", "a/b"), ProgramState::blocked, "app", "title", "kind", "message",
                              7, 99, c.stateSince, std::nullopt);
        EXPECT_EQ(s.record("blk", observed), expected) << c.name;
    }
}

// Only a date, a T, a time with seconds and a zone are read. The zone is Z, ±hh:mm or ±hhmm, and a
// fraction needs digits after its point. The offset is subtracted, so 27.5+01:00 gives
// 1740820527.5 - 3600 = 1740816927.5. For -05:30, 2024-02-29T23:59:59 becomes 2024-03-01 05:29:59
// UTC, which is 1709251200 + 19799 = 1709270999. Impossible dates, hour 24 and surrounding blanks
// fail, and 1969 gives a negative time.
TEST(VekParser, ParseDateReadsBothRequiredForms)
{
    const struct {
        const char *text;
        std::optional<Date> expected;
    } cases[] = {
        {"2025-03-01T09:15:27.250Z", Date(1740820527.25)},
        {"2025-03-01T09:15:27Z", Date(1740820527)},
        {"2025-03-01T09:15:27.5+01:00", Date(1740816927.5)},
        {"2024-02-29T23:59:59-05:30", Date(1709270999)},
        {"2024-02-29T23:59:59-0530", Date(1709270999)},
        {"1969-12-31T23:59:59Z", Date(-1)},
        {"2000-03-01T00:00:00Z", Date(951868800)},
        {"2025-03-01 09:15", std::nullopt},
        {"2025-03-01T09:15:27", std::nullopt},
        {"2025-03-01T09:15Z", std::nullopt},
        {"2025-03-01T09:15:27.Z", std::nullopt},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"2025-03-01T09:15:27Z ", std::nullopt},
        {" 2025-03-01T09:15:27Z", std::nullopt},
        {"2025-03-01T09:15:27+1:00", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VekParser::parseDate(c.text), c.expected) << c.text;
}

// Control and format characters are removed except the zero-width joiner, so joined emoji stay
// whole. Combining marks, variation selectors, private use and the line and paragraph separators
// stay, while tag characters go.
TEST(DisplayText, DropsControlAndFormatCharactersButTheJoiner)
{
    const struct {
        const char *name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"empty", "", ""},
        {"plain", "Build ok", "Build ok"},
        {"C0 controls", "a\tb\nc\rd\x1b[1m\x7f", "abcd[1m"},
        {"C1 control",
         "a\xC2\x85"
         "b\xC2\x9F",
         "ab"},
        {"only controls", "\n\t\r", ""},
        {"invisible format characters",
         "a\u200B\u200C\u200E\u200F\u202A\u202E\u2066\u2069\u00AD\uFEFF"
         "b",
         "ab"},
        {"family emoji keeps its joiners", "\U0001F468\u200D\U0001F469\u200D\U0001F467",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"marks, selectors, private use and separators stay", "e\u0301\u2764\uFE0F\uE000\u2028\u2029",
         "e\u0301\u2764\uFE0F\uE000\u2028\u2029"},
        {"tag characters go", "\U0001F3F4\U000E0067\U000E007F", "\U0001F3F4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DisplayText::sanitize(c.text), c.expected) << c.name;
}

// maxBytes counts bytes. Text at or under the limit comes back unchanged. Longer text is cut back
// to a character boundary and the three-byte ellipsis is added after, so the result can pass the
// limit. "ab€cd" gives "ab" at 3 and "ab€" at 5. Stray continuation bytes do not form a character,
// so eight of them are cut at exactly four.
TEST(DisplayText, ShortenedCutsLongTextsAtACharacterWithAnEllipsis)
{
    const std::string ellipsis = "\u2026";
    const std::string euro = "\u20AC"; // three bytes
    const struct {
        const char *name;
        std::string text;
        size_t maxBytes;
        std::string expected;
    } cases[] = {
        {"short text stays byte for byte", "claude-code", 300, "claude-code"},
        {"exactly the limit stays", std::string(300, 'a'), 300, std::string(300, 'a')},
        {"one byte more is cut", std::string(301, 'a'), 300, std::string(300, 'a') + ellipsis},
        {"a character the cut would split goes whole", "ab" + euro + "cd", 3, "ab" + ellipsis},
        {"a character that ends at the limit stays", "ab" + euro + "cd", 5, "ab" + euro + ellipsis},
        {"stray continuation bytes are cut where they are", std::string(8, '\x80'), 4,
         std::string(4, '\x80') + ellipsis},
        {"a megabyte", std::string(1 << 20, 'x'), 300, std::string(300, 'x') + ellipsis},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DisplayText::shortened(c.text, c.maxBytes), c.expected) << c.name;
}

// The first client whose info.kind is exactly "app" gives the result. A client without client_id
// fails the whole list, even one listed before the app. A missing principal or pid gives an app
// with no pid, while a pid beyond int32 gives nothing.
TEST(VekParser, AppClient)
{
    using Client = VekParser::AppClient;
    const struct {
        const char *name;
        std::string json;
        std::optional<Client> expected;
    } cases[] = {
        {"first app client of a real list", fixtureText("vek/client-list.json"), Client{"app-1", 812}},
        {"app without principal",
         R"({"clients":[{"client_id":"a","info":{"kind":"app"}},{"client_id":"b","info":{"kind":"app"},"principal":{"pid":4}}]})",
         Client{"a", std::nullopt}},
        {"principal without pid", R"({"clients":[{"client_id":"a","info":{"kind":"app"},"principal":{}}]})",
         Client{"a", std::nullopt}},
        {"kind in other case", R"({"clients":[{"client_id":"a","info":{"kind":"App"}}]})", std::nullopt},
        {"no clients key", R"({"servers":[]})", std::nullopt},
        {"empty list", R"({"clients":[]})", std::nullopt},
        {"client without id fails the list",
         R"({"clients":[{"info":{"kind":"cli"}},{"client_id":"a","info":{"kind":"app"}}]})", std::nullopt},
        {"pid past 32 bits", R"({"clients":[{"client_id":"a","info":{"kind":"app"},"principal":{"pid":4294967296}}]})",
         std::nullopt},
        {"not JSON", "vek: not connected", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VekParser::appClient(c.json), c.expected) << c.name;
}

// The first line starting with "vek " and the first "api:" line are taken, in either order. Both
// are trimmed of tabs and space separators and cleaned like display text, then joined as "<vek
// line>, api <value>". An api line with nothing after its key is left out. The endless line keeps
// 300 bytes, "vek " plus 296 nines, then the ellipsis.
TEST(VekParser, VersionSummary)
{
    const struct {
        const char *name;
        std::string output;
        std::optional<std::string> expected;
    } cases[] = {
        {"real output", fixtureText("vek/version.txt"), "vek 1.4.2 (build 311), api 7"},
        {"without api line", "vek 1.4.2 (build 311)\n", "vek 1.4.2 (build 311)"},
        {"api line first", "api: 7\nvek 2.0\n", "vek 2.0, api 7"},
        {"first of each", "vek 1\nvek 2\napi: a\napi: b", "vek 1, api a"},
        {"trims tabs and space separators",
         "\t\xC2\xA0vek 1.0 \t\n\xE3\x80\x80"
         "api: 3\t",
         "vek 1.0, api 3"},
        {"api line trimmed to its bare key", "vek 1\napi: ", "vek 1"},
        {"api value keeps its inner blanks", "vek 1\napi: a  b", "vek 1, api a  b"},
        {"controls and direction overrides are cleaned", "vek 1.0\x1B[31m\u202E\r\napi: \t7\u2066\x7F",
         "vek 1.0[31m, api 7"},
        {"endless line is shortened", "vek " + std::string(1 << 20, '9'), "vek " + std::string(296, '9') + "\u2026"},
        {"no tool line", "Vek 1.0\napi: 3\n", std::nullopt},
        {"tool name without blank", "vek\napi: 3\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VekParser::versionSummary(c.output), c.expected) << c.name;
}

TEST(VekParser, Listings)
{
    const std::string records =
        R"({"records":[{"id":"a","state":"working","progress":5},{"state":"idle"},{"id":"x","state":"gone"}]})";
    // Records of unknown state are skipped, and a missing id becomes "".
    EXPECT_EQ(VekParser::snapshot(records),
              (std::vector<VekStatus>{with(status("a", ProgramState::working), [](VekStatus &s) { s.progress = 5; }),
                                      status("", ProgramState::idle)}));
    // One wrongly typed field empties the whole snapshot, and so does null records.
    EXPECT_TRUE(VekParser::snapshot(R"({"records":[{"state":"idle"},{"state":1}]})").empty());
    EXPECT_TRUE(VekParser::snapshot(R"({"records":null})").empty());

    EXPECT_EQ(VekParser::sessionIDs(R"({"sessions":[{"session_id":"s1","name":"x"},{"session_id":"s2"}]})"),
              (std::vector<std::string>{"s1", "s2"}));
    // An entry without session_id empties the list, as does a top-level array.
    EXPECT_TRUE(VekParser::sessionIDs(R"({"sessions":[{"session_id":"s1"},{}]})").empty());
    EXPECT_TRUE(VekParser::sessionIDs("[]").empty());

    // Only blocks whose creator_name is the terminal creator are kept, in listing order; a block
    // without a creator is left out.
    EXPECT_EQ(
        VekParser::terminalBlockIDs(
            R"({"blocks":[{"block_id":"b1","creator_name":"com.brightmantle.terminal"},{"block_id":"b2","creator_name":"com.example"},{"block_id":"b3","creator_name":"com.brightmantle.terminal"}]})"),
        (std::vector<std::string>{"b1", "b3"}));
    EXPECT_TRUE(VekParser::terminalBlockIDs(R"({"blocks":[{"block_id":"b1"}]})").empty());
}
