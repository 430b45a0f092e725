/*
 * Tests ClaudeSession::parse, which turns the bytes of a session JSON file into an optional
 * session, and record, which turns that session into an optional StatusRecord for a given instant.
 * Parsing fails as a whole on malformed JSON, a top level that is not an object, a pid that is
 * missing, not whole or outside int32, or a known key of the wrong type. Nulls and unknown keys
 * are accepted. Status gives a state only for the exact words busy and idle, and record yields
 * nothing without a state or with a parked job id. Name, cwd and status text are cleaned of
 * control and directional characters before they are stored.
 */
#include "core/ClaudeSession.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace tamb;

namespace {

// Reads a fixture as raw bytes. A file that fails to open leaves the string empty rather than
// throwing, so callers assert that the result is non-empty.
std::string readFixture(const std::string &name)
{
    std::ifstream in(std::string(TAMB_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// One fixed instant passed to every record call, so that stateSince can be compared exactly
// against it.
const Date observed(1'765'922'600.0);

} // namespace

TEST(ClaudeSession, RealLookingFileReadsEveryFieldAndIgnoresTheRest)
{
    const std::string bytes = readFixture("claude-sessions/busy-remote.json");
    // A missing fixture reaches this point as an empty string, so this assertion is what catches
    // it.
    ASSERT_FALSE(bytes.empty());
    const auto session = ClaudeSession::parse(bytes);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->pid, 48213);
    EXPECT_EQ(session->sessionID, "7f3c2a9e-1b44-4d0e-9a51-2c8e6f0d3b17");
    EXPECT_EQ(session->cwd, "/home/mara/src/harbor-api");
    EXPECT_EQ(session->name, "fix flaky upload test");
    EXPECT_EQ(session->state, ProgramState::working);
    EXPECT_EQ(session->rawStatus, "busy");
    EXPECT_TRUE(session->isRemote);
    EXPECT_EQ(session->parkedJobID, std::nullopt) << "an empty parked job id is no parked job";

    // The observed instant becomes the record's stateSince; parse alone never sets any time.
    const auto record = session->record(observed);
    ASSERT_TRUE(record);
    // The pid fills both the source key and ownerPID, the app is the fixed claude-code, and the
    // session name becomes the message; every other optional field stays empty.
    const StatusRecord expected(RecordSource::claudeSession(48213), ProgramState::working, std::string("claude-code"),
                                std::nullopt, std::nullopt, std::string("fix flaky upload test"), std::nullopt, 48213,
                                observed, std::nullopt);
    EXPECT_EQ(*record, expected) << "cwd and sessionId never reach the record";
    EXPECT_FALSE(record->isDismissed);
}

TEST(ClaudeSession, OnlyPidGivesABareSessionWithoutRecord)
{
    // A pid alone is a valid session, equal to a default one except for pid. With no status there
    // is no state, so record yields nothing.
    const auto session = ClaudeSession::parse(R"({"pid": 501})");
    ASSERT_TRUE(session);
    ClaudeSession expected;
    expected.pid = 501;
    EXPECT_EQ(*session, expected);
    EXPECT_FALSE(session->record(observed));
}

TEST(ClaudeSession, UnreadableFilesGiveNone)
{
    // Each case must make parse return nothing: text that is not JSON, a non-object root, or a pid
    // that is absent, null, a string, fractional, outside int32 or boolean. The rest are a known
    // key of the wrong type, a differently cased PID (which leaves pid missing), text after the
    // object, or invalid UTF-8 inside a string.
    const struct {
        const char *name;
        const char *bytes;
    } cases[] = {
        {"empty", ""},
        {"not json", "pid: 7"},
        {"truncated", R"({"pid": 7, "status": "bu)"},
        {"array", R"([{"pid": 7}])"},
        {"bare number", "7"},
        {"no pid", R"({"status": "busy"})"},
        {"pid null", R"({"pid": null, "status": "busy"})"},
        {"pid as digit string", R"({"pid": "42"})"},
        {"pid with fraction", R"({"pid": 42.5})"},
        {"pid above int32", R"({"pid": 2147483648})"},
        {"pid below int32", R"({"pid": -2147483649})"},
        {"pid huge", R"({"pid": 1e300})"},
        {"pid boolean", R"({"pid": true})"},
        {"sessionId number", R"({"pid": 7, "sessionId": 12})"},
        {"cwd object", R"({"pid": 7, "cwd": {}})"},
        {"name array", R"({"pid": 7, "name": ["a"]})"},
        {"status boolean", R"({"pid": 7, "status": true})"},
        {"bridge number", R"({"pid": 7, "bridgeSessionId": 0})"},
        {"parked number", R"({"pid": 7, "parkedJobId": 3})"},
        {"key case differs", R"({"PID": 7})"},
        {"trailing garbage", R"({"pid": 7} x)"},
        {"invalid UTF-8 in a string", "{\"pid\": 7, \"name\": \"\xff\"}"},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(ClaudeSession::parse(c.bytes)) << c.name;
}

TEST(ClaudeSession, PidRangeEdgesAndUnrelatedKeysAreAccepted)
{
    // pid accepts exactly the int32 range, and whole numbers written with a fraction part such as
    // 42.0. Unknown keys are skipped whatever their type, including a capitalised Status, and null
    // for each known key counts as absent.
    const struct {
        const char *bytes;
        int32_t pid;
    } cases[] = {
        {R"({"pid": 2147483647})", 2147483647},
        {R"({"pid": -2147483648})", -2147483648},
        {R"({"pid": 42.0})", 42},
        {R"({"pid": 7, "extra": {"deep": [null, 1.5, "x"]}, "Status": 3})", 7},
        {R"({"pid": 7, "sessionId": null, "cwd": null, "name": null, "status": null,
            "bridgeSessionId": null, "parkedJobId": null})",
         7},
    };
    for (const auto &c : cases) {
        const auto session = ClaudeSession::parse(c.bytes);
        ASSERT_TRUE(session) << c.bytes;
        EXPECT_EQ(session->pid, c.pid);
        // No case sets bridgeSessionId or a non-null status, so isRemote stays false and rawStatus
        // stays unset.
        EXPECT_FALSE(session->isRemote);
        EXPECT_FALSE(session->rawStatus);
    }
}

TEST(ClaudeSession, StatusMapsExactlyBusyAndIdle)
{
    // Matching is exact and case-sensitive: busy maps to working and idle to idle. Any other
    // string, even an empty one or one with a leading space, is still kept as rawStatus but gives
    // no state and therefore no record.
    const struct {
        const char *status;
        std::optional<ProgramState> state;
    } cases[] = {
        {"busy", ProgramState::working}, {"idle", ProgramState::idle}, {"Busy", std::nullopt},
        {"Idle", std::nullopt},          {"BUSY", std::nullopt},       {"working", std::nullopt},
        {"waiting", std::nullopt},       {" busy", std::nullopt},      {"", std::nullopt},
    };
    for (const auto &c : cases) {
        // For busy this builds {"pid": 9, "name": "n", "status": "busy"}.
        const std::string bytes = std::string(R"({"pid": 9, "name": "n", "status": ")") + c.status + "\"}";
        const auto session = ClaudeSession::parse(bytes);
        ASSERT_TRUE(session) << c.status;
        EXPECT_EQ(session->state, c.state) << c.status;
        EXPECT_EQ(session->rawStatus, c.status);
        const auto record = session->record(observed);
        EXPECT_EQ(record.has_value(), c.state.has_value()) << c.status;
        if (record) {
            EXPECT_EQ(record->state, *c.state);
            EXPECT_EQ(record->message, "n");
            EXPECT_EQ(record->stateSince, observed);
        }
    }
}

TEST(ClaudeSession, BridgeAndParkedJobValues)
{
    // A bridgeSessionId that is a non-empty string, even one space, marks the session remote. A
    // non-empty parkedJobId is kept as written and suppresses the record, while an empty string or
    // null counts as no parked job.
    const struct {
        const char *extra;
        bool isRemote;
        std::optional<std::string> parked;
        bool givesRecord;
    } cases[] = {
        {R"("bridgeSessionId": "")", false, std::nullopt, true},
        {R"("bridgeSessionId": " ")", true, std::nullopt, true},
        {R"("bridgeSessionId": null)", false, std::nullopt, true},
        {R"("bridgeSessionId": "br_1")", true, std::nullopt, true},
        {R"("parkedJobId": "")", false, std::nullopt, true},
        {R"("parkedJobId": null)", false, std::nullopt, true},
        {R"("parkedJobId": "job-3")", false, std::string("job-3"), false},
        {R"("parkedJobId": " ")", false, std::string(" "), false},
    };
    // Every case runs under both statuses, so whether a record appears depends only on the extra
    // key.
    for (const char *status : {"busy", "idle"}) {
        for (const auto &c : cases) {
            const std::string bytes = std::string(R"({"pid": 11, "status": ")") + status + "\", " + c.extra + "}";
            const auto session = ClaudeSession::parse(bytes);
            ASSERT_TRUE(session) << bytes;
            EXPECT_EQ(session->isRemote, c.isRemote) << bytes;
            EXPECT_EQ(session->parkedJobID, c.parked) << bytes;
            EXPECT_EQ(session->record(observed).has_value(), c.givesRecord) << bytes;
        }
    }
}

TEST(ClaudeSession, RecordWithoutNameHasNoMessage)
{
    // A negative pid is accepted: -3 becomes both the source key and ownerPID. With no name the
    // message is empty, and neither cwd nor sessionId fills title.
    const auto session = ClaudeSession::parse(R"({"pid": -3, "status": "idle", "cwd": "/tmp/x", "sessionId": "s"})");
    ASSERT_TRUE(session);
    const auto record = session->record(observed);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->source, RecordSource::claudeSession(-3));
    EXPECT_EQ(record->ownerPID, -3);
    EXPECT_EQ(record->message, std::nullopt);
    EXPECT_EQ(record->title, std::nullopt);
    EXPECT_EQ(record->app, "claude-code");
}

// The name and the working directory (whose last part names the row) come from a file anyone may
// write: both are cleaned as companion titles are, and the record's message carries the clean name.
TEST(ClaudeSession, HostileNamesAreCleanedLikeCompanionTitles)
{
    const struct {
        const char *name;
        // The text is spliced raw into the file, so JSON escapes reach the parser as escapes and
        // are decoded before the cleaning runs.
        const char *json; // the text as written in the file, JSON escapes and all
        // Bidirectional marks and controls, C0 and C1 controls, delete, zero widths, soft hyphen
        // and BOM are dropped. The joiner inside an emoji sequence and combining marks stay, only
        // the ESC of an escape sequence goes, and a lone high surrogate at the end becomes the
        // replacement character instead of failing the parse.
        std::string shown;
    } cases[] = {
        {"right-to-left override", R"(\u202Eevil)", "evil"},
        {"isolates and embeddings", R"(\u2067a\u2069\u202Ab\u202C)", "ab"},
        {"directional marks", R"(x\u200Fy\u200Ez)", "xyz"},
        {"line breaks and tab", R"(two\nlines\r\tand a tab)", "twolinesand a tab"},
        {"escape sequence", R"(\u001B[31mred\u001B[0m)", "[31mred[0m"},
        {"delete and C1 controls", R"(a\u007Fb\u0085c\u009Bd)", "abcd"},
        {"zero widths, soft hyphen, BOM", R"(\uFEFFz\u200Bw\u200Cs\u00ADh)", "zwsh"},
        {"joined emoji keeps its joiner", R"(\uD83D\uDC69\u200D\uD83D\uDCBB dev)",
         "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB dev"},
        {"combining mark stays", R"(cafe\u0301)", "cafe\xCC\x81"},
        {"only controls", R"(\u0007\u0008)", ""},
        {"emoji cut after the first half of its pair", R"(fix \ud83d)", "fix \xEF\xBF\xBD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same text fills both the name and the last part of cwd, so both fields are checked
        // through the same cleaning.
        const std::string bytes = std::string(R"({"pid": 9, "status": "busy", "name": ")") + c.json
            + R"(", "cwd": "/home/u/)" + c.json + R"("})";
        const auto session = ClaudeSession::parse(bytes);
        ASSERT_TRUE(session) << bytes;
        EXPECT_EQ(session->name, c.shown);
        EXPECT_EQ(session->cwd, "/home/u/" + c.shown);
        const auto record = session->record(observed);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->message, c.shown);
    }
}

// The status is shown in the log and the state file as written, and is cleaned there like the name;
// the state still follows only the two words Claude writes.
TEST(ClaudeSession, HostileStatusIsCleanedAndUnderstoodOnlyAsWritten)
{
    const struct {
        const char *name;
        // The shown text is cleaned, but the state is decided on the decoded text before cleaning.
        // So a status that only reads busy or idle once cleaned gets no state.
        const char *json;
        std::string shown;
        std::optional<ProgramState> state;
    } cases[] = {
        {"plain", "busy", "busy", ProgramState::working},
        {"direction override", R"(\u202Ebusy)", "busy", std::nullopt},
        {"isolate around it", R"(\u2066idle\u2069)", "idle", std::nullopt},
        {"line break and escape", R"(busy\n\u001B[31mfake)", "busy[31mfake", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = ClaudeSession::parse(std::string(R"({"pid": 9, "status": ")") + c.json + "\"}");
        ASSERT_TRUE(session);
        EXPECT_EQ(session->rawStatus, c.shown);
        EXPECT_EQ(session->state, c.state);
    }
}
