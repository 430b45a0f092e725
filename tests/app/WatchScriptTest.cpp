// The watch script as it ships, run by the real Lua interpreter against a stand-in of the
// companion's scripting interface (tests/app/vek/companion.lua), once with the interface's JSON
// encoder and once with the script's own.
#include "app/WatchScript.h"
#include "core/Unicode.h"
#include "core/VekParser.h"
#include "support/VekLines.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace tamb {
namespace {

using nlohmann::json;
namespace vekLine = test::vekLine;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// Chooses the JSON encoder the script uses: runScript passes "json" for interface and "plain" for
// fallback as the last argument of the Lua run.
enum class Encoder { interface, fallback };

// Everything one run of the script leaves behind; runScript fills lines from standard output and
// calls from standard error.
struct ScriptRun {
    std::vector<std::string> lines; // standard output, cut at line feeds
    std::vector<std::string> calls; // the stand-in's log of calls into the interface
    // Kept apart from lines because splitLines hides whether the last line had a line feed; the
    // fixture's run expects it to be true.
    bool endsWithNewline = false;
};

// Cuts at each '\n' and drops the feed. A last piece without a feed is kept, but an empty tail is
// not: "a\nb" gives {"a","b"}, "a\n" gives {"a"}, and "a\n\n" gives {"a",""}.
std::vector<std::string> splitLines(const QByteArray &bytes)
{
    std::vector<std::string> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            lines.emplace_back(bytes.constData() + start, i - start);
            start = i + 1;
        }
    }
    // Keeps the unterminated tail only when it holds bytes, so a final line feed adds no empty
    // line.
    if (start < bytes.size())
        lines.emplace_back(bytes.constData() + start, bytes.size() - start);
    return lines;
}

// Writes the scenario and the embedded script into a fresh temporary directory and runs the Lua
// interpreter on companion.lua with both paths and the encoder flag. Failures are recorded with
// EXPECT rather than ASSERT, so the run still returns whatever output was read.
ScriptRun runScript(const std::string &scenario, Encoder encoder)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString scenarioPath = dir.filePath("scenario.lua");
    const QString scriptPath = dir.filePath("watch.lua");
    // Binary mode passes the bytes to Lua unchanged. Each stream is a temporary that closes at the
    // end of its statement, so both files are flushed before the process starts.
    std::ofstream(scenarioPath.toStdString(), std::ios::binary) << scenario;
    std::ofstream(scriptPath.toStdString(), std::ios::binary) << watchScript();

    QProcess lua;
    lua.start(TAMB_LUA,
              {QStringLiteral(TAMB_TESTS_DIR "/app/vek/companion.lua"), scenarioPath, scriptPath,
               encoder == Encoder::interface ? "json" : "plain"});
    // Allows the run up to 60000 ms before it is counted as failed.
    EXPECT_TRUE(lua.waitForFinished(60000)) << "lua did not finish";
    // Standard error is read before the exit checks so that its text can serve as the failure
    // message for a nonzero exit code.
    const QByteArray err = lua.readAllStandardError();
    EXPECT_EQ(lua.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lua.exitCode(), 0) << err.toStdString();

    ScriptRun run;
    const QByteArray out = lua.readAllStandardOutput();
    run.lines = splitLines(out);
    // Standard error carries the log of interface calls, one per line, so it is split like the
    // output.
    run.calls = splitLines(err);
    // Empty output counts as properly terminated, since it has no unfinished line.
    run.endsWithNewline = out.isEmpty() || out.endsWith('\n');
    return run;
}

// Every call log starts with these four subscriptions, in this order, before any other call.
const std::vector<std::string> subscriptions = {"on terminal.program_status_changed",
                                                "on terminal.program_status_removed", "on block_closed",
                                                "on session_destroyed"};

// Builds an expected call log: the fixed subscriptions followed by the calls a test names.
std::vector<std::string> calls(std::vector<std::string> rest)
{
    std::vector<std::string> all = subscriptions;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// The builder's lines parsed, to compare with what the script wrote whatever the encoder's key order.
json ready()
{
    // Parsing the builder's text lets the comparison ignore key order and spacing, which differ
    // between the two encoders.
    return json::parse(vekLine::ready());
}

json changed(const std::string &session, const std::string &block, const std::string &id, const json &record)
{
    // record.dump() turns the expected record into compact JSON text for the builder, and the
    // whole line is then parsed back into a value.
    return json::parse(vekLine::statusChanged(session, block, id, record.dump()));
}

json removed(const std::string &session, const std::string &block, const std::vector<std::string> &ids)
{
    // json(ids).dump() writes the ids as a JSON array; an empty vector gives "[]".
    return json::parse(vekLine::statusRemoved(session, block, json(ids).dump()));
}

json closed(const std::string &session, const std::string &block)
{
    return json::parse(vekLine::blockClosed(session, block));
}

json destroyed(const std::string &session)
{
    return json::parse(vekLine::sessionDestroyed(session));
}

// The lines as the monitor reads them: repaired into valid UTF-8 first.
std::vector<json> parsed(const ScriptRun &run)
{
    std::vector<json> objects;
    for (const std::string &line : run.lines) {
        // The third argument turns off exceptions, so a line that is not JSON becomes a discarded
        // value. The EXPECT reports it, and it is still pushed so positions stay aligned with the
        // output lines.
        json value = json::parse(Unicode::repairUtf8(line), nullptr, false);
        EXPECT_FALSE(value.is_discarded()) << "not JSON: " << line;
        objects.push_back(std::move(value));
    }
    return objects;
}

// What the monitor's parser makes of every line: the script and the parser must agree.
std::vector<std::optional<VekEvent>> events(const ScriptRun &run)
{
    std::vector<std::optional<VekEvent>> result;
    for (const std::string &line : run.lines)
        result.push_back(VekParser::event(Unicode::repairUtf8(line)));
    return result;
}

// Fills only the record id and the state; every other field keeps its default, and tests set the
// rest by hand.
VekStatus status(std::string recordID, ProgramState state)
{
    VekStatus s;
    s.recordID = std::move(recordID);
    s.state = state;
    return s;
}

// Runs each test once per Encoder value. Besides running the script, run() checks that the output
// ends with a line feed.
class WatchScript : public testing::TestWithParam<Encoder> {
protected:
    ScriptRun run(const std::string &scenario)
    {
        // GetParam() picks the encoder for the current instantiation.
        ScriptRun result = runScript(scenario, GetParam());
        EXPECT_TRUE(result.endsWithNewline);
        return result;
    }
};

// The lambda names the instantiations, so test names end in InterfaceEncoder or OwnEncoder.
INSTANTIATE_TEST_SUITE_P(Encoders, WatchScript, testing::Values(Encoder::interface, Encoder::fallback),
                         [](const auto &info) {
                             return info.param == Encoder::interface ? "InterfaceEncoder" : "OwnEncoder";
                         });

// Three scenarios: an empty inner session list, no sessions key at all, and a sessions table
// without its inner list. Each one must yield only the ready line after listing sessions once,
// with no attach.
TEST_P(WatchScript, WithoutSessionsPrintsOnlyTheReadyLine)
{
    for (const char *scenario : {"return { sessions = { sessions = {} } }", "return {}", "return { sessions = {} }"}) {
        SCOPED_TRACE(scenario);
        const ScriptRun result = run(scenario);
        EXPECT_THAT(parsed(result), ElementsAre(ready()));
        EXPECT_THAT(events(result), ElementsAre(VekEvent::ready()));
        EXPECT_THAT(result.calls, ElementsAreArray(calls({"call session.list", "ran"})));
    }
}

// s1 has three blocks, but only the two with the same creator name are asked for program_status.
// s2 has an empty blocks table and s3 has no entry, so both are listed but print nothing. Only
// s1|b1 has statuses, so b3 prints nothing. The snapshot's lines come before ready.
TEST_P(WatchScript, SnapshotListsTerminalBlocksOfEverySessionThenReady)
{
    const ScriptRun result = run(R"lua(
        return {
          sessions = { sessions = { { session_id = "s1" }, { session_id = "s2" }, { session_id = "s3" } } },
          blocks = {
            s1 = { blocks = {
              { block_id = "b1", creator_name = "com.brightmantle.terminal" },
              { block_id = "b2", creator_name = "com.example.notes" },
              { block_id = "b3", creator_name = "com.brightmantle.terminal" },
            } },
            s2 = {},
          },
          statuses = {
            ["s1|b1"] = { records = {
              { id = "", state = "working", app = "claude", progress = 40 },
              { id = "t/1", state = "blocked", kind = "question" },
            } },
          },
        }
    )lua");
    // The record with the empty id keeps its "id" field as it came, and the records follow the
    // order of the listing.
    EXPECT_THAT(
        parsed(result),
        ElementsAre(changed("s1", "b1", "", {{"id", ""}, {"state", "working"}, {"app", "claude"}, {"progress", 40}}),
                    changed("s1", "b1", "t/1", {{"id", "t/1"}, {"state", "blocked"}, {"kind", "question"}}), ready()));
    // The parser takes app and progress from the record and leaves the other fields empty.
    VekStatus first = status("", ProgramState::working);
    first.app = "claude";
    first.progress = 40;
    VekStatus second = status("t/1", ProgramState::blocked);
    second.kind = "question";
    EXPECT_THAT(events(result),
                ElementsAre(VekEvent::statusChanged("s1", "b1", first), VekEvent::statusChanged("s1", "b1", second),
                            VekEvent::ready()));
    // No call for the other creator's block; a block or session without a listing gives nothing.
    EXPECT_THAT(result.calls,
                ElementsAreArray(calls({
                    "call session.list",
                    "attach s1",
                    "call session.list_blocks s1",
                    "call block.method s1 b1 program_status",
                    "call block.method s1 b3 program_status",
                    "attach s2",
                    "call session.list_blocks s2",
                    "attach s3",
                    "call session.list_blocks s3",
                    "ran",
                })));
}

// Neither the snapshot record nor the event carries an id, and both go out with the empty id. The
// record stays unchanged, with no id key added.
TEST_P(WatchScript, RecordWithoutIdIsSentWithTheEmptyIdAndUnchanged)
{
    const ScriptRun result = run(R"lua(
        return {
          sessions = { sessions = { { session_id = "s1" } } },
          blocks = { s1 = { blocks = { { block_id = "b1", creator_name = "com.brightmantle.terminal" } } } },
          statuses = { ["s1|b1"] = { records = { { state = "idle", title = "x" } } } },
          events = { { "terminal.program_status_changed",
                       { session_id = "s1", block_id = "b1", record = { state = "done" } } } },
        }
    )lua");
    // The snapshot line comes before ready, and the event's line comes after it.
    EXPECT_THAT(parsed(result),
                ElementsAre(changed("s1", "b1", "", {{"state", "idle"}, {"title", "x"}}), ready(),
                            changed("s1", "b1", "", {{"state", "done"}})));
    VekStatus snapshot = status("", ProgramState::idle);
    snapshot.title = "x";
    EXPECT_THAT(events(result),
                ElementsAre(VekEvent::statusChanged("s1", "b1", snapshot), VekEvent::ready(),
                            VekEvent::statusChanged("s1", "b1", status("", ProgramState::done))));
}

// Without any sessions, ready is printed first, and then each event gives one line in arrival
// order. A removal without ids is sent with an empty list.
TEST_P(WatchScript, EventsAfterTheSnapshotEachPrintOneLine)
{
    const ScriptRun result = run(R"lua(
        return {
          events = {
            { "terminal.program_status_changed", { session_id = "s1", block_id = "b1", id = "r",
                record = { id = "r", state = "working", effective_app = "codex", owner = { pid = 4242 },
                           updated_at = "2025-03-01T09:15:27.250Z", msg = "thinking" } } },
            { "terminal.program_status_removed", { session_id = "s1", block_id = "b1", ids = { "a/1", "a/2" } } },
            { "terminal.program_status_removed", { session_id = "s1", block_id = "b1" } },
            { "block_closed", { session_id = "s1", block_id = "b1" } },
            { "session_destroyed", { session_id = "s1" } },
          },
        }
    )lua");
    // The record passes through whole, including keys the parser ignores and the nested owner
    // table.
    EXPECT_THAT(parsed(result),
                ElementsAre(ready(),
                            changed("s1", "b1", "r",
                                    {{"id", "r"},
                                     {"state", "working"},
                                     {"effective_app", "codex"},
                                     {"owner", {{"pid", 4242}}},
                                     {"updated_at", "2025-03-01T09:15:27.250Z"},
                                     {"msg", "thinking"}}),
                            removed("s1", "b1", {"a/1", "a/2"}), removed("s1", "b1", {}), closed("s1", "b1"),
                            destroyed("s1")));
    // The parser reads effective_app as the app, msg as the message and owner.pid as the owner
    // pid, and turns updated_at into a date.
    VekStatus working = status("r", ProgramState::working);
    working.app = "codex";
    working.message = "thinking";
    working.ownerPID = 4242;
    working.updatedAt = VekParser::parseDate("2025-03-01T09:15:27.250Z");
    // Without a parsed date the expected status would carry no time, and the comparison below
    // would test less than intended.
    ASSERT_TRUE(working.updatedAt);
    EXPECT_THAT(events(result),
                ElementsAre(VekEvent::ready(), VekEvent::statusChanged("s1", "b1", working),
                            VekEvent::statusRemoved("s1", "b1", {"a/1", "a/2"}),
                            VekEvent::statusRemoved("s1", "b1", {}), VekEvent::blockClosed("s1", "b1"),
                            VekEvent::sessionDestroyed("s1")));
}

// In the Lua text, "\1" and "\127" are single control bytes and "\255" is a byte that is not valid
// UTF-8.
TEST_P(WatchScript, TextsSurviveEncodingByteForByte)
{
    // Control characters, quotes, backslashes and multi-byte characters in ids and records.
    const ScriptRun result = run(R"lua(
        return {
          events = {
            { "terminal.program_status_changed", { session_id = "s\"1", block_id = "b\\1", id = "r\n",
                record = { state = "idle", title = "a\tb\1c\127d\r\n\"q\" \\ caf\u{e9} \u{1F600}",
                           msg = "bad\255byte" } } },
          },
        }
    )lua");
    // The C++ literal is split after \x01 and \x7f because a hex escape takes every hex digit that
    // follows, so "c" and "d" would be swallowed. The msg expects U+FFFD because parsed() repairs
    // UTF-8 before parsing.
    EXPECT_THAT(parsed(result),
                ElementsAre(ready(),
                            changed("s\"1", "b\\1", "r\n",
                                    {{"state", "idle"},
                                     {"title",
                                      "a\tb\x01"
                                      "c\x7f"
                                      "d\r\n\"q\" \\ caf\u00e9 \U0001F600"},
                                     {"msg", "bad\uFFFDbyte"}})));
    // Titles and messages arrive cleaned of control characters, ids as they came (they are keys);
    // ill-formed bytes are repaired.
    VekStatus cleaned = status("r\n", ProgramState::idle);
    // Worked through: "a\tb\1c\127d\r\n\"q\"..." loses the tab, the byte 1, the byte 127 and the
    // CR LF, which leaves "abcd\"q\"...".
    cleaned.title = "abcd\"q\" \\ caf\u00e9 \U0001F600";
    cleaned.message = "bad\uFFFDbyte";
    EXPECT_THAT(events(result), ElementsAre(VekEvent::ready(), VekEvent::statusChanged("s\"1", "b\\1", cleaned)));
}

// The script's own encoder, text for text.
TEST(WatchScriptOwnEncoder, WritesTheFixedLayoutWithoutWhitespace)
{
    // Calls runScript directly with the fallback encoder, so the output is compared as exact text
    // rather than as parsed values. The fixture's line-feed check does not apply here.
    const ScriptRun result = runScript(R"lua(
        return {
          events = {
            { "terminal.program_status_changed", { session_id = "s1", block_id = "b1",
                record = { title = "a\tb\1c\127\"\\\r\n\u{e9}" } } },
            { "terminal.program_status_changed", { session_id = "s1", block_id = "b1", id = "r",
                record = { progress = 3 } } },
            { "terminal.program_status_changed", { session_id = "s1", block_id = "b1", id = "r",
                record = { progress = 0.1 } } },
            { "terminal.program_status_changed", { session_id = "s1", block_id = "b1", id = "r",
                record = { extra = {} } } },
            { "terminal.program_status_changed", { session_id = "s1", block_id = "b1", id = "r",
                record = { tags = { "x", "y", name = "z" } } } },
            { "terminal.program_status_changed", { session_id = "s1", block_id = "b1", id = "r",
                record = { flag = true } } },
            { "terminal.program_status_changed", { session_id = "s1", block_id = "b1", id = "r",
                record = { n = 1/3 } } },
            { "terminal.program_status_changed", { session_id = "s1", block_id = "b1", id = "r",
                record = { f = print } } },
            { "terminal.program_status_changed", { session_id = "s1", block_id = "b1", id = 7 } },
            { "terminal.program_status_removed", { session_id = "s1", block_id = "b1", ids = { "a", "b" } } },
            { "terminal.program_status_removed", { session_id = "s1", block_id = "b1" } },
            { "block_closed", { session_id = "s1", block_id = "b1" } },
            { "session_destroyed", { session_id = "s1" } },
          },
        }
    )lua",
                                       Encoder::fallback);
    // Fixes session s1 and block b1, so each expected line differs only in its id and record text.
    const auto changedLine = [](const std::string &id, const std::string &record) {
        return vekLine::statusChanged("s1", "b1", id, record);
    };
    EXPECT_THAT(result.lines,
                ElementsAre(vekLine::ready(),
                            changedLine("",
                                        R"({"title":"a\tb\u0001c\u007f\"\\\r\n)"
                                        "\xc3\xa9"
                                        R"("})"),
                            changedLine("r", R"({"progress":3})"), changedLine("r", R"({"progress":0.1})"),
                            changedLine("r", R"({"extra":{}})"), changedLine("r", R"({"tags":["x","y"]})"),
                            changedLine("r", R"({"flag":true})"), changedLine("r", R"({"n":0.33333333333333})"),
                            changedLine("r", R"({"f":null})"),
                            vekLine::blockEvent("s1", "b1", "program_status_changed", R"({"id":7,"record":null})"),
                            vekLine::statusRemoved("s1", "b1", R"(["a","b"])"),
                            vekLine::statusRemoved("s1", "b1", "[]"), vekLine::blockClosed("s1", "b1"),
                            vekLine::sessionDestroyed("s1")));
    // Records without a state, and an id that is no text, carry no status.
    std::vector<std::optional<VekEvent>> expected = {VekEvent::ready()};
    // resize(10) adds nine empty entries after ready. That is one each for the eight records
    // without a state and one for the generic block event, none of which the parser turns into an
    // event.
    expected.resize(10);
    expected.insert(expected.end(),
                    {VekEvent::statusRemoved("s1", "b1", {"a", "b"}), VekEvent::statusRemoved("s1", "b1", {}),
                     VekEvent::blockClosed("s1", "b1"), VekEvent::sessionDestroyed("s1")});
    EXPECT_EQ(events(result), expected);
}

// The script compiled into the program must match src/app/watch.lua byte for byte.
TEST(WatchScriptText, IsTheFileInTheSourceTree)
{
    std::ifstream in(TAMB_TESTS_DIR "/../src/app/watch.lua", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stops the test if the file could not be read, so an empty read is never compared with the
    // script.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(watchScript(), file);
}

} // namespace
} // namespace tamb
