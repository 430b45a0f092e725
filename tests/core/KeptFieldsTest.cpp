// Outside texts are bounded where they are read, so that a field of megabytes costs the model and
// every pass what a short one does: a text that is only shown keeps its first whole characters within
// DisplayText::keptBytes and an ellipsis, however its characters are written; an id is a key and is
// kept whole or its document is turned down; whatever fits is kept as it came.
#include "core/ClaudeSession.h"
#include "core/DisplayText.h"
#include "core/VekParser.h"
#include "support/VekLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace tamb;
namespace vekLine = tamb::test::vekLine;

namespace {

constexpr size_t kept = DisplayText::keptBytes;
const std::string ellipsis = "\u2026";

std::string repeated(const std::string &piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A shown text as a document holds it (JSON, escapes and all) and as it reads.
struct Text {
    std::string json;
    std::string read;
};

// The member `key` of a Claude session file, and what the session reads for it.
std::optional<std::string> sessionField(const std::string &key, const std::string &json)
{
    const auto session = ClaudeSession::parse(R"({"pid": 7, ")" + key + R"(": ")" + json + R"("})");
    if (!session)
        return "(no session)";
    if (key == "cwd")
        return session->cwd;
    if (key == "name")
        return session->name;
    return session->rawStatus;
}

// The block id is the inside of its JSON string, escapes and all.
std::string watcherLine(const std::string &blockID, const std::string &recordPayload)
{
    return vekLine::blockEvent("S", vekLine::Text::escaped(blockID), "program_status_changed", recordPayload);
}

// The member `key` of a companion record, and what the status reads for it.
std::optional<std::string> recordField(const std::string &key, const std::string &json)
{
    const auto event =
        VekParser::event(watcherLine("B", R"({"record":{"state":"working",")" + key + R"(":")" + json + R"("}})"));
    if (!event || !event->as<VekEvent::StatusChanged>())
        return "(no event)";
    const VekStatus &s = event->as<VekEvent::StatusChanged>()->status;
    if (key == "app" || key == "effective_app")
        return s.app;
    if (key == "title")
        return s.title;
    if (key == "kind")
        return s.kind;
    return s.message;
}

} // namespace

TEST(KeptFields, ShownTextsKeepTheirFirstWholeCharactersWithinTheBound)
{
    // One character of one to four bytes, written as it is or escaped, after a start of zero to
    // three bytes: the bound falls on every position within a character.
    const struct {
        const char *name;
        Text character;
    } characters[] = {
        {"ASCII", {"a", "a"}},
        {"two bytes", {"\xC3\xA9", "\xC3\xA9"}},
        {"three bytes", {"\xE2\x82\xAC", "\xE2\x82\xAC"}},
        {"four bytes", {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}},
        {"escaped, two bytes", {R"(\u00e9)", "\xC3\xA9"}},
        {"escaped pair, four bytes", {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"}},
        {"escaped quote", {R"(\")", "\""}},
    };
    const char *const sessionKeys[] = {"cwd", "name", "status"};
    const char *const recordKeys[] = {"app", "effective_app", "title", "kind", "msg"};

    for (const auto &[name, character] : characters) {
        for (size_t start = 0; start < 4; ++start) {
            // A hundred kilobytes of JSON, twenty-five times the bound.
            const size_t count = 100'000 / character.json.size();
            const Text huge{std::string(start, 's') + repeated(character.json, count),
                            std::string(start, 's') + repeated(character.read, count)};
            const size_t whole = (kept - start) / character.read.size();
            const std::string expected = std::string(start, 's') + repeated(character.read, whole) + ellipsis;
            SCOPED_TRACE(std::string(name) + ", start of " + std::to_string(start));
            for (const char *key : sessionKeys)
                EXPECT_EQ(sessionField(key, huge.json), expected) << key;
            for (const char *key : recordKeys)
                EXPECT_EQ(recordField(key, huge.json), expected) << key;

            // What fits the bound exactly is kept as it came.
            const Text fits{std::string(start, 's') + repeated(character.json, whole),
                            std::string(start, 's') + repeated(character.read, whole)};
            for (const char *key : sessionKeys)
                EXPECT_EQ(sessionField(key, fits.json), fits.read) << key;
            for (const char *key : recordKeys)
                EXPECT_EQ(recordField(key, fits.json), fits.read) << key;
        }
    }
}

TEST(KeptFields, NormalTextsAreKeptAsTheyCame)
{
    const std::string texts[] = {"/home/mara/src/harbor-api", "fix flaky upload test", "busy",
                                 "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", std::string(kept, 'x')};
    for (const std::string &text : texts) {
        EXPECT_EQ(sessionField("cwd", text), text);
        EXPECT_EQ(recordField("title", text), text);
    }
    EXPECT_EQ(ClaudeSession::parse(R"({"pid": 7, "status": "busy"})")->state, ProgramState::working);
}

// An id past the bound is no id a real program writes, and cutting it would make it stand for another
// one: its document (one file, one watcher line, one client list) is turned down like one with an id
// of the wrong type, while an id just within the bound is kept whole.
TEST(KeptFields, IdsAreKeptWholeOrTurnedDown)
{
    const auto claude = [](const std::string &key) {
        return [key](const std::string &id) -> std::optional<std::string> {
            const auto session =
                ClaudeSession::parse(R"({"pid": 7, "status": "busy", ")" + key + R"(": ")" + id + R"("})");
            if (!session)
                return std::nullopt;
            return key == "sessionId" ? session->sessionID : session->parkedJobID;
        };
    };
    const auto changed = [](const std::string &line) -> std::optional<VekEvent::StatusChanged> {
        const auto event = VekParser::event(line);
        if (!event || !event->as<VekEvent::StatusChanged>())
            return std::nullopt;
        return *event->as<VekEvent::StatusChanged>();
    };
    const struct {
        const char *name;
        std::function<std::optional<std::string>(const std::string &)> read;
    } ids[] = {
        {"session file's sessionId", claude("sessionId")},
        {"session file's parkedJobId", claude("parkedJobId")},
        {"block id",
         [&](const std::string &id) -> std::optional<std::string> {
             const auto c = changed(watcherLine(id, R"({"record":{"state":"working"}})"));
             return c ? std::optional(c->blockID) : std::nullopt;
         }},
        {"record id given beside the record",
         [&](const std::string &id) -> std::optional<std::string> {
             const auto c = changed(watcherLine("B", R"({"id":")" + id + R"(","record":{"state":"working"}})"));
             return c ? std::optional(c->status.recordID) : std::nullopt;
         }},
        {"record's own id",
         [&](const std::string &id) -> std::optional<std::string> {
             const auto c = changed(watcherLine("B", R"({"record":{"id":")" + id + R"(","state":"working"}})"));
             return c ? std::optional(c->status.recordID) : std::nullopt;
         }},
        {"session id",
         [](const std::string &id) -> std::optional<std::string> {
             const auto event = VekParser::event(vekLine::sessionDestroyed(vekLine::Text::escaped(id)));
             return event ? std::optional(event->as<VekEvent::SessionDestroyed>()->sessionID) : std::nullopt;
         }},
        {"removed record id",
         [](const std::string &id) -> std::optional<std::string> {
             const auto event = VekParser::event(vekLine::statusRemoved("S", "B", R"(["a",")" + id + R"("])"));
             return event ? std::optional(event->as<VekEvent::StatusRemoved>()->recordIDs.back()) : std::nullopt;
         }},
        {"client id",
         [](const std::string &id) -> std::optional<std::string> {
             const auto client =
                 VekParser::appClient(R"({"clients":[{"client_id":")" + id + R"(","info":{"kind":"app"}}]})");
             return client ? std::optional(client->clientID) : std::nullopt;
         }},
    };
    for (const auto &[name, read] : ids) {
        SCOPED_TRACE(name);
        const std::string fits = std::string(kept - 2, 'i') + "\xC3\xA9";
        EXPECT_EQ(read(fits), fits);
        EXPECT_EQ(read(R"(\u202e)" + std::string(kept - 3, 'i')), "\xE2\x80\xAE" + std::string(kept - 3, 'i'))
            << "kept raw, escapes decoded";
        EXPECT_EQ(read(std::string(kept + 1, 'i')), std::nullopt);
        EXPECT_EQ(read(std::string(kept - 2, 'i') + R"(\u00e9\u00e9)"), std::nullopt);
        EXPECT_EQ(read(std::string(1'000'000, 'i')), std::nullopt);
    }
    // Only told apart from an empty one.
    const auto bridged = [](const std::string &id) {
        return ClaudeSession::parse(R"({"pid": 7, "bridgeSessionId": ")" + id + R"("})");
    };
    EXPECT_TRUE(bridged(std::string(kept, 'i'))->isRemote);
    EXPECT_FALSE(bridged(std::string(kept + 1, 'i')));
}

// A status record turned down for its block id alone is told as such, with the id whole, so that its
// sender can say why it never holds; any other line that an overlong id turns down stays unheard.
TEST(KeptFields, ARecordTurnedDownForItsBlockIdAloneIsTold)
{
    const std::string working = R"({"record":{"state":"working"}})";
    const std::string tooLong = std::string(kept + 1, 'i');
    const std::string huge = std::string(1'000'000, 'i');
    EXPECT_EQ(VekParser::event(watcherLine(tooLong, working)), VekEvent::recordRejected("S", tooLong));
    EXPECT_EQ(VekParser::event(watcherLine(huge, working)), VekEvent::recordRejected("S", huge));
    EXPECT_EQ(VekParser::event(watcherLine(std::string(kept - 2, 'i') + R"(\u00e9\u00e9)", working)),
              VekEvent::recordRejected("S", std::string(kept - 2, 'i') + "\xC3\xA9\xC3\xA9"))
        << "the id as it reads";
    const std::string fits(kept, 'i');
    const auto accepted = VekParser::event(watcherLine(fits, working));
    ASSERT_TRUE(accepted && accepted->as<VekEvent::StatusChanged>());
    EXPECT_EQ(accepted->as<VekEvent::StatusChanged>()->blockID, fits);

    const auto blockEvent = [&](const std::string &sessionID, const std::string &type, const std::string &creator,
                                const std::string &name, const std::string &payload) {
        return R"({"type":"session_event","payload":{"session_id":")" + sessionID + R"(","event":{"type":")" + type
            + R"(","payload":{"block_id":")" + tooLong + R"(","creator_name":")" + creator + R"(","name":")" + name
            + R"(","payload":)" + payload + "}}}}";
    };
    const std::string terminal = "com.brightmantle.terminal";
    const std::string changed = "program_status_changed";
    const struct {
        const char *name;
        std::string line;
    } unheard[] = {
        {"a removal", blockEvent("S", "block_event", terminal, "program_status_removed", R"({"ids":["a"]})")},
        {"another creator's block", blockEvent("S", "block_event", "com.example.other", changed, working)},
        {"a block closed", blockEvent("S", "block_closed", terminal, changed, working)},
        {"a record of the wrong shape as well",
         blockEvent("S", "block_event", terminal, changed, R"({"record":{"state":7}})")},
        {"a record id too long as well",
         blockEvent("S", "block_event", terminal, changed,
                    R"({"record":{"id":")" + tooLong + R"(","state":"working"}})")},
        {"a session id too long as well", blockEvent(tooLong, "block_event", terminal, changed, working)},
        {"not JSON", watcherLine(tooLong, working) + "}"},
    };
    ASSERT_EQ(VekParser::event(blockEvent("S", "block_event", terminal, changed, working)),
              VekEvent::recordRejected("S", tooLong));
    for (const auto &c : unheard)
        EXPECT_EQ(VekParser::event(c.line), std::nullopt) << c.name;
}
