/*
 * Checks how VekParser::event reads the JSON of one watcher line, through helpers that build
 * program_status_changed lines for session "S" and block "B". Each helper wraps a record or status
 * payload in that line. The expected VekEvent is built from an idle or working VekStatus,
 * optionally changed by a lambda. A case that expects nullopt claims that the line yields no event
 * at all.
 */
#include "core/VekParser.h"
#include "support/VekLines.h"

#include <gtest/gtest.h>

using namespace tamb;
namespace vekLine = tamb::test::vekLine;

// How a watcher line's JSON itself is read: the details of the text format, duplicate keys and
// numbers, each of which decides whether a line gives an event and what is in it.
namespace {

// The byte layout of the surrounding block event is left to vekLine::blockEvent.
std::string statusLine(const std::string &statusPayload)
{
    return vekLine::blockEvent("S", "B", "program_status_changed", statusPayload);
}

// The record gets an empty inner id. An empty inner id takes precedence over any id inside the
// record, so expected statuses keep an empty recordID.
std::string recordLine(const std::string &record)
{
    return statusLine(R"({"id":"","record":)" + record + "}");
}

// Base expected status, with state idle and every other field at its default, so a case names only
// the fields its record sets.
VekStatus idle()
{
    VekStatus s;
    s.state = ProgramState::idle;
    return s;
}

// Takes the status by value, applies the lambda to that copy and returns it, so expected values
// can be written inline in the case tables.
template<class Change>
VekStatus with(VekStatus s, Change change)
{
    change(s);
    return s;
}

// Wraps the changed status as the statusChanged event that statusLine and recordLine produce for
// "S" and "B".
template<class Change>
std::optional<VekEvent> changed(VekStatus s, Change change)
{
    return VekEvent::statusChanged("S", "B", with(std::move(s), change));
}

std::optional<VekEvent> changed(VekStatus s)
{
    return VekEvent::statusChanged("S", "B", std::move(s));
}

// A progress of nullopt is the expected result where a number reads as an integer but is dropped
// as progress.
VekStatus working(std::optional<int64_t> progress)
{
    VekStatus s;
    s.state = ProgramState::working;
    s.progress = progress;
    return s;
}

} // namespace

// White space is only space, tab, CR and LF. A byte order mark is accepted only as the very first
// bytes. Syntax is strict even inside keys the parser ignores, so one bad unused value rejects the
// line, while unpaired surrogate escapes do not. A literal too large for a finite double rejects
// the line, but one that underflows reads as zero. A NUL byte ends the text: anything after a
// complete object is ignored, while a NUL before the closing brace leaves the object unclosed.
TEST(VekLineJson, TextFormat)
{
    const struct {
        const char *name;
        std::string line;
        std::optional<VekEvent> expected;
    } cases[] = {
        {"white space between every token", " \t{ \"type\" :\r\n\"tamb_ready\" , \"payload\" : { } }\n ",
         VekEvent::ready()},
        {"byte order mark first", "\xEF\xBB\xBF{\"type\":\"tamb_ready\"}", VekEvent::ready()},
        {"byte order mark after a blank", " \xEF\xBB\xBF{\"type\":\"tamb_ready\"}", std::nullopt},
        {"form feed is no white space", "{\"type\":\"tamb_ready\"}\f", std::nullopt},
        {"no-break space is no white space", "{\"type\":\"tamb_ready\"}\xC2\xA0", std::nullopt},
        {"escaped key", R"({"ty\u0070e":"tamb_ready"})", VekEvent::ready()},
        {"escaped value", R"({"type":"tamb\u005Fready"})", VekEvent::ready()},
        {"key that differs only by escape is another key", R"({"type\u0000":"tamb_ready"})", std::nullopt},
        {"trailing comma", R"({"type":"tamb_ready",})", std::nullopt},
        {"comment", R"({"type":"tamb_ready"} // ready)", std::nullopt},
        {"single quotes", R"({'type':'tamb_ready'})", std::nullopt},
        {"capitalised literal in an unused key", R"({"type":"tamb_ready","x":True})", std::nullopt},
        {"raw tab inside a string", "{\"type\":\"tamb_ready\",\"x\":\"a\tb\"}", std::nullopt},
        {"unknown escape", R"({"type":"tamb_ready","x":"\a"})", std::nullopt},
        {"short unicode escape", R"({"type":"tamb_ready","x":"\u12"})", std::nullopt},
        {"lone low surrogate", R"({"type":"tamb_ready","x":"\uDC00"})", VekEvent::ready()},
        {"high surrogate without its pair", R"({"type":"tamb_ready","x":"\uD83Dx"})", VekEvent::ready()},
        {"high surrogate before another high one", R"({"type":"tamb_ready","x":"\uD83D\uD83D"})", VekEvent::ready()},
        {"leading zero in an unused number", R"({"type":"tamb_ready","x":01})", std::nullopt},
        {"bare point in an unused number", R"({"type":"tamb_ready","x":1.})", std::nullopt},
        {"plus sign", R"({"type":"tamb_ready","x":+1})", std::nullopt},
        {"integer too long to be finite", R"({"type":"tamb_ready","x":)" + std::string(400, '9') + "}", std::nullopt},
        {"negative number too large to be finite", R"({"type":"tamb_ready","x":[-1e309]})", std::nullopt},
        {"tiny number is zero, not infinite", R"({"type":"tamb_ready","x":1e-400})", VekEvent::ready()},
        {"all kinds of unused values",
         R"({"type":"tamb_ready","x":[true,false,null,-0.5e+3,"\"\\\/\b\f\n\r\t",{"a":[{}]},[]]})", VekEvent::ready()},
        {"unclosed object", R"({"type":"tamb_ready")", std::nullopt},
        {"unclosed string", R"({"type":"tamb_ready)", std::nullopt},
        {"unbalanced brackets in an unused key", R"({"type":"tamb_ready","x":[1}})", std::nullopt},
        {"a NUL byte ends the text", std::string("{\"type\":\"tamb_ready\"} \0{", 24), VekEvent::ready()},
        {"a NUL byte inside the object", std::string("{\"type\":\"tamb_ready\"\0}", 22), std::nullopt},
        {"a NUL byte alone", std::string("\0", 1), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VekParser::event(c.line), c.expected) << c.name;
}

// Escapes are decoded first and the decoded text is cleaned after. An escaped NUL and line feed
// vanish from kind, a zero-width space is dropped but the joiner kept, and a trailing unpaired
// high surrogate in the title becomes one replacement character. Broken raw UTF-8 in an unused key
// does not reject the line, and the truncated sequence in kind becomes a single replacement
// character.
TEST(VekLineJson, TextsAreDecodedBeforeTheyAreCleaned)
{
    const struct {
        const char *name;
        std::string record;
        std::optional<VekEvent> expected;
    } cases[] = {
        {"escapes in title, message and kind",
         R"({"state":"idle","title":"\"a\"\\\/b","msg":"caf\u00e9 \ud83d\ude00","kind":"x\u0000y\n"})",
         changed(idle(),
                 [](VekStatus &s) {
                     s.title = "\"a\"\\/b";
                     s.message = "caf\xC3\xA9 \xF0\x9F\x98\x80";
                     s.kind = "xy";
                 })},
        {"escaped controls and format characters are cleaned", R"({"state":"idle","title":"a\u0000\u200bb\u200d"})",
         changed(idle(), [](VekStatus &s) { s.title = "ab\xE2\x80\x8D"; })},
        {"raw UTF-8 kept", "{\"state\":\"idle\",\"app\":\"caf\xC3\xA9\",\"title\":\"\xE2\x9C\x85 done\"}",
         changed(idle(),
                 [](VekStatus &s) {
                     s.app = "caf\xC3\xA9";
                     s.title = "\xE2\x9C\x85 done";
                 })},
        {"broken UTF-8 outside the texts read", "{\"state\":\"idle\",\"x\":\"\xFF\",\"kind\":\"\xE2\x82\"}",
         changed(idle(), [](VekStatus &s) { s.kind = "\xEF\xBF\xBD"; })},
        {"escaped state", R"({"state":"\u0069dle"})", changed(idle())},
        {"title cut in the middle of an emoji", R"({"state":"idle","title":"fix \ud83d"})",
         changed(idle(), [](VekStatus &s) { s.title = "fix \xEF\xBF\xBD"; })},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VekParser::event(recordLine(c.record)), c.expected) << c.name;
}

// A repeated key replaces the earlier value whole before any type check. A wrongly typed first
// value is therefore harmless, while a wrongly typed or null last value fails the line. Keys of a
// replaced payload are not merged into the last one. A null last inner id falls back to the
// record's id "R", just as an absent one does. The discarded value must still be valid JSON.
TEST(VekLineJson, TheLastOfTwoEqualKeysCounts)
{
    const struct {
        const char *name;
        std::string line;
        std::optional<VekEvent> expected;
    } cases[] = {
        {"wrongly typed first type", R"({"type":5,"type":"tamb_ready"})", VekEvent::ready()},
        {"wrongly typed last type", R"({"type":"tamb_ready","type":5})", std::nullopt},
        {"null last type", R"({"type":"tamb_ready","type":null})", std::nullopt},
        {"first payload broken",
         R"({"type":"session_destroyed","payload":{"session_id":1},"payload":{"session_id":"S"}})",
         VekEvent::sessionDestroyed("S")},
        {"first payload of another type", R"({"type":"session_destroyed","payload":[[]],"payload":{"session_id":"S"}})",
         VekEvent::sessionDestroyed("S")},
        {"last payload null", R"({"type":"session_destroyed","payload":{"session_id":"S"},"payload":null})",
         std::nullopt},
        {"last payload broken",
         R"({"type":"session_destroyed","payload":{"session_id":"S"},"payload":{"session_id":[]}})", std::nullopt},
        {"keys of an earlier payload are forgotten",
         R"({"type":"session_destroyed","payload":{"session_id":"S"},"payload":{}})", std::nullopt},
        {"first record broken", statusLine(R"({"id":"","record":{"state":1},"record":{"state":"done"}})"),
         VekEvent::statusChanged("S", "B", with(idle(), [](VekStatus &s) { s.state = ProgramState::done; }))},
        {"last record broken", statusLine(R"({"id":"","record":{"state":"done"},"record":{"state":1}})"), std::nullopt},
        {"inner id replaced by null", statusLine(R"({"id":"","record":{"id":"R","state":"idle"},"id":null})"),
         VekEvent::statusChanged("S", "B", with(idle(), [](VekStatus &s) { s.recordID = "R"; }))},
        {"record field replaced", recordLine(R"({"state":7,"title":null,"state":"idle","title":"t"})"),
         changed(idle(), [](VekStatus &s) { s.title = "t"; })},
        {"record field nulled", recordLine(R"({"state":"idle","title":"t","title":null})"), changed(idle())},
        {"owner replaced", recordLine(R"({"state":"idle","owner":{},"owner":{"pid":1}})"),
         changed(idle(), [](VekStatus &s) { s.ownerPID = 1; })},
        {"ids replaced", vekLine::blockEvent("S", "B", "program_status_removed", R"({"ids":[1],"ids":["a"]})"),
         VekEvent::statusRemoved("S", "B", {"a"})},
        {"syntax error in the forgotten value still fails", R"({"type":"tamb_ready","payload":{"x":01},"payload":{}})",
         std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VekParser::event(c.line), c.expected) << c.name;
}

TEST(VekLineJson, IntegerForms)
{
    const struct {
        const char *progress;
        std::optional<VekEvent> expected;
    } cases[] = {
        {"40", changed(working(40))},
        {"40.0", changed(working(40))},
        {"4e1", changed(working(40))},
        {"4.0E+1", changed(working(40))},
        {"400e-1", changed(working(40))},
        {"-0", changed(working(0))},
        {"-0.0", changed(working(0))},
        {"1e-400", changed(working(0))},
        {"99.99999999999999999", changed(working(100))},
        {"9223372036854775807", changed(working(std::nullopt))},
        {"-9223372036854775808", changed(working(std::nullopt))},
        {"-9223372036854775809", changed(working(std::nullopt))},
        {"9223372036854775808", std::nullopt},
        {"1e19", std::nullopt},
        {"40.5", std::nullopt},
        {"1e-300", std::nullopt},
        {"true", std::nullopt},
        {"[40]", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VekParser::event(recordLine(std::string(R"({"state":"working","progress":)") + c.progress + "}")),
                  c.expected)
            << c.progress;

    // A pid must be an integer within int32, so 2147483647.0 reads as INT32_MAX. The values one
    // past either end, and 1.5, reject the whole line rather than leaving the pid absent.
    const struct {
        const char *pid;
        std::optional<int32_t> expected;
        bool reads;
    } pids[] = {
        {"2147483647", INT32_MAX, true},      {"2147483647.0", INT32_MAX, true},      {"-2147483648", INT32_MIN, true},
        {"-2147483649", std::nullopt, false}, {"2.147483648e9", std::nullopt, false}, {"1.5", std::nullopt, false},
    };
    // Cases marked reads expect the idle event carrying that pid; the rest expect no event at all.
    for (const auto &c : pids) {
        const auto event =
            VekParser::event(recordLine(std::string(R"({"state":"idle","owner":{"pid":)") + c.pid + "}}"));
        if (c.reads)
            EXPECT_EQ(event, changed(idle(), [&](VekStatus &s) { s.ownerPID = c.expected; })) << c.pid;
        else
            EXPECT_EQ(event, std::nullopt) << c.pid;
    }
}

TEST(VekLineJson, ListingsReadTheSameText)
{
    // The listings read raw bytes: text that is not UTF-8 fails them rather than being repaired.
    EXPECT_EQ(VekParser::sessionIDs("\xEF\xBB\xBF{\"sessions\":[{\"session_id\":\"a\\u00e9\"}]}"),
              (std::vector<std::string>{"a\xC3\xA9"}));
    // Raw bytes that are not UTF-8 empty the result, even in a key the listing never reads.
    EXPECT_TRUE(VekParser::sessionIDs("{\"sessions\":[{\"session_id\":\"a\xFF\"}]}").empty());
    EXPECT_TRUE(VekParser::sessionIDs("{\"sessions\":[{\"session_id\":\"a\"}],\"x\":\"\xC0\xAF\"}").empty());
    // The last of two equal keys counts in listings too, so an entry without session_id in the
    // final array empties the result.
    EXPECT_EQ(VekParser::sessionIDs(R"({"sessions":5,"sessions":[{"session_id":"b"}]})"),
              (std::vector<std::string>{"b"}));
    EXPECT_TRUE(VekParser::sessionIDs(R"({"sessions":[{"session_id":"b"}],"sessions":[{}]})").empty());
    // A pid of 4.0 reads as 4 and a null pid leaves it absent, but null info gives no client.
    EXPECT_EQ(VekParser::appClient(R"({"clients":[{"client_id":"a","info":{"kind":"app"},"principal":{"pid":4.0}}]})"),
              (VekParser::AppClient{"a", 4}));
    EXPECT_EQ(VekParser::appClient(R"({"clients":[{"client_id":"a","info":{"kind":"app"},"principal":{"pid":null}}]})"),
              (VekParser::AppClient{"a", std::nullopt}));
    EXPECT_EQ(VekParser::appClient(R"({"clients":[{"client_id":"a","info":null,"principal":{"pid":"4"}}]})"),
              std::nullopt);
    // A second record with an unknown state and an owner without pid empties the whole snapshot
    // instead of being skipped alone.
    EXPECT_EQ(VekParser::snapshot(R"({"records":[{"state":"idle","owner":{"pid":1}},{"state":"gone","owner":{}}]})"),
              std::vector<VekStatus>{});
    // A null creator_name leaves no block in the result.
    EXPECT_TRUE(VekParser::terminalBlockIDs(R"({"blocks":[{"block_id":"b","creator_name":null}]})").empty());
}
