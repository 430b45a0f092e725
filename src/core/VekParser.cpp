#include "VekParser.h"

#include "DisplayText.h"
#include "Iso8601.h"
#include "StrictJson.h"
#include "Unicode.h"

namespace tamb::VekParser {

namespace {

using StrictJson::Json;
using namespace StrictJson;

// Each wire object is decoded in full before any of it is used, so a bad value anywhere fails the
// whole document, also in a part that the document's kind does not use.
template<class T>
std::optional<T> optionalMember(const Json &object, const char *key)
{
    const Json *value = optionalObject(object, key);
    return value ? std::optional<T>(T::read(*value)) : std::nullopt;
}

template<class T>
std::vector<T> requiredList(const Json &object, const char *key)
{
    std::vector<T> items;
    for (const Json &element : requiredArray(object, key))
        items.push_back(T::read(requireObject(element, key)));
    return items;
}

struct WireRecord {
    std::optional<std::string> id;
    std::string state;
    std::optional<std::string> app;
    std::optional<std::string> effectiveApp;
    std::optional<std::string> title;
    std::optional<std::string> kind;
    std::optional<std::string> msg;
    std::optional<int64_t> progress;
    std::optional<int32_t> ownerPID;
    std::optional<std::string> updatedAt;

    static WireRecord read(const Json &o)
    {
        WireRecord r;
        r.id = optionalString(o, "id");
        r.state = requiredString(o, "state");
        r.app = optionalString(o, "app");
        r.effectiveApp = optionalString(o, "effective_app");
        r.title = optionalString(o, "title");
        r.kind = optionalString(o, "kind");
        r.msg = optionalString(o, "msg");
        r.progress = optionalInt64(o, "progress");
        if (const Json *owner = optionalObject(o, "owner"))
            r.ownerPID = requiredInt32(*owner, "pid");
        r.updatedAt = optionalString(o, "updated_at");
        return r;
    }

    // A given record id wins even when empty; the record's own id is the fallback.
    std::optional<VekStatus> status(const std::optional<std::string> &recordID) const
    {
        const auto parsedState = programStateFromRaw(state);
        if (!parsedState)
            return std::nullopt;
        VekStatus s;
        s.recordID = recordID ? *recordID : id.value_or("");
        s.state = *parsedState;
        s.app = effectiveApp ? effectiveApp : app;
        if (title)
            s.title = DisplayText::sanitize(*title);
        s.kind = kind;
        if (msg)
            s.message = DisplayText::sanitize(*msg);
        const bool showsProgress = s.state == ProgramState::working || s.state == ProgramState::blocked;
        if (showsProgress && progress && *progress >= 0 && *progress <= 100)
            s.progress = progress;
        s.ownerPID = ownerPID;
        if (updatedAt)
            s.updatedAt = parseDate(*updatedAt);
        return s;
    }
};

struct StatusPayload {
    std::optional<std::string> id;
    std::optional<WireRecord> record;
    std::optional<std::vector<std::string>> ids;

    static StatusPayload read(const Json &o)
    {
        StatusPayload p;
        p.id = optionalString(o, "id");
        p.record = optionalMember<WireRecord>(o, "record");
        if (const Json *ids = optionalArray(o, "ids")) {
            p.ids.emplace();
            for (const Json &id : *ids)
                p.ids->push_back(asString(id, "ids"));
        }
        return p;
    }
};

struct BlockEventPayload {
    std::optional<std::string> blockID;
    std::optional<std::string> creatorName;
    std::optional<std::string> name;
    std::optional<StatusPayload> payload;

    static BlockEventPayload read(const Json &o)
    {
        return {optionalString(o, "block_id"), optionalString(o, "creator_name"), optionalString(o, "name"),
                optionalMember<StatusPayload>(o, "payload")};
    }
};

struct SessionEvent {
    std::string type;
    std::optional<BlockEventPayload> payload;

    static SessionEvent read(const Json &o)
    {
        return {requiredString(o, "type"), optionalMember<BlockEventPayload>(o, "payload")};
    }
};

struct SessionRef {
    std::string sessionID;

    static SessionRef read(const Json &o) { return {requiredString(o, "session_id")}; }
};

struct Payload {
    std::optional<std::string> sessionID;
    std::optional<SessionRef> session;
    std::optional<SessionEvent> event;

    static Payload read(const Json &o)
    {
        return {optionalString(o, "session_id"), optionalMember<SessionRef>(o, "session"),
                optionalMember<SessionEvent>(o, "event")};
    }
};

struct Envelope {
    std::string type;
    std::optional<Payload> payload;

    static Envelope read(const Json &o)
    {
        return {requiredString(o, "type"), optionalMember<Payload>(o, "payload")};
    }
};

struct ClientList {
    struct Client {
        std::string clientID;
        std::optional<std::string> kind;
        std::optional<int32_t> pid;

        static Client read(const Json &o)
        {
            Client c;
            c.clientID = requiredString(o, "client_id");
            if (const Json *info = optionalObject(o, "info"))
                c.kind = optionalString(*info, "kind");
            if (const Json *principal = optionalObject(o, "principal"))
                c.pid = optionalInt32(*principal, "pid");
            return c;
        }
    };
    std::vector<Client> clients;

    static ClientList read(const Json &o) { return {requiredList<Client>(o, "clients")}; }
};

struct SnapshotResult {
    std::vector<WireRecord> records;
    static SnapshotResult read(const Json &o) { return {requiredList<WireRecord>(o, "records")}; }
};

struct SessionList {
    std::vector<SessionRef> sessions;
    static SessionList read(const Json &o) { return {requiredList<SessionRef>(o, "sessions")}; }
};

struct BlockList {
    struct Block {
        std::string blockID;
        std::string creatorName;
        static Block read(const Json &o) { return {requiredString(o, "block_id"), requiredString(o, "creator_name")}; }
    };
    std::vector<Block> blocks;
    static BlockList read(const Json &o) { return {requiredList<Block>(o, "blocks")}; }
};

// A whole document of the given shape, or none when any of it fails to read.
template<class T>
std::optional<T> readDocument(std::string_view text)
{
    try {
        return T::read(requireObject(StrictJson::parse(text), "document"));
    } catch (const StrictJson::Error &) {
        return std::nullopt;
    }
}

std::optional<VekEvent> sessionEvent(const SessionEvent &event, const std::string &sessionID)
{
    if (!event.payload || !event.payload->blockID)
        return std::nullopt;
    const BlockEventPayload &block = *event.payload;
    const std::string &blockID = *block.blockID;
    if (event.type == "block_closed")
        return VekEvent::blockClosed(sessionID, blockID);
    if (event.type != "block_event")
        return std::nullopt;
    if (block.creatorName != terminalCreator || !block.payload || !block.name)
        return std::nullopt;
    const StatusPayload &data = *block.payload;
    if (*block.name == "program_status_changed") {
        if (!data.record)
            return std::nullopt;
        auto status = data.record->status(data.id);
        if (!status)
            return std::nullopt;
        return VekEvent::statusChanged(sessionID, blockID, std::move(*status));
    }
    if (*block.name == "program_status_removed")
        return VekEvent::statusRemoved(sessionID, blockID, data.ids.value_or(std::vector<std::string>{}));
    return std::nullopt;
}

} // namespace

std::optional<VekEvent> event(std::string_view line)
{
    // The line is text: bytes that are not UTF-8 read as U+FFFD rather than losing the line.
    std::string repaired;
    if (!Unicode::isValidUtf8(line)) {
        repaired = Unicode::repairUtf8(line);
        line = repaired;
    }
    const auto envelope = readDocument<Envelope>(line);
    if (!envelope)
        return std::nullopt;
    if (envelope->type == "tamb_ready")
        return VekEvent::ready();
    if (!envelope->payload)
        return std::nullopt;
    const Payload &payload = *envelope->payload;
    if (envelope->type == "session_created") {
        if (!payload.session)
            return std::nullopt;
        return VekEvent::sessionCreated(payload.session->sessionID);
    }
    if (envelope->type == "session_destroyed") {
        if (!payload.sessionID)
            return std::nullopt;
        return VekEvent::sessionDestroyed(*payload.sessionID);
    }
    if (envelope->type == "session_event") {
        if (!payload.sessionID || !payload.event)
            return std::nullopt;
        return sessionEvent(*payload.event, *payload.sessionID);
    }
    return std::nullopt;
}

std::optional<AppClient> appClient(std::string_view json)
{
    const auto list = readDocument<ClientList>(json);
    if (!list)
        return std::nullopt;
    for (const auto &client : list->clients) {
        if (client.kind == "app")
            return AppClient{client.clientID, client.pid};
    }
    return std::nullopt;
}

std::optional<std::string> versionSummary(std::string_view output)
{
    // Pieces between line feeds, trimmed of tabs and space separators but not of line breaks.
    std::vector<std::u32string> pieces;
    std::u32string current;
    auto endPiece = [&] {
        if (current.empty())
            return;
        auto isBlank = [](char32_t c) { return c == U'\t' || Unicode::isSpaceSeparator(c); };
        size_t first = 0, last = current.size();
        while (first < last && isBlank(current[first]))
            ++first;
        while (last > first && isBlank(current[last - 1]))
            --last;
        pieces.push_back(current.substr(first, last - first));
        current.clear();
    };
    for (char32_t c : Unicode::decodeUtf8(output)) {
        if (c == U'\n')
            endPiece();
        else
            current += c;
    }
    endPiece();

    auto firstStartingWith = [&](std::u32string_view prefix) -> const std::u32string * {
        for (const auto &piece : pieces) {
            if (piece.starts_with(prefix))
                return &piece;
        }
        return nullptr;
    };
    const std::u32string *version = firstStartingWith(U"vek ");
    if (!version)
        return std::nullopt;
    const std::u32string *api = firstStartingWith(U"api: ");
    if (!api)
        return Unicode::encodeUtf8(*version);
    return Unicode::encodeUtf8(*version) + ", api " + Unicode::encodeUtf8(std::u32string_view(*api).substr(5));
}

std::vector<VekStatus> snapshot(std::string_view json)
{
    std::vector<VekStatus> statuses;
    if (const auto result = readDocument<SnapshotResult>(json)) {
        for (const auto &record : result->records) {
            if (auto status = record.status(std::nullopt))
                statuses.push_back(std::move(*status));
        }
    }
    return statuses;
}

std::vector<std::string> sessionIDs(std::string_view json)
{
    std::vector<std::string> ids;
    if (const auto list = readDocument<SessionList>(json)) {
        for (const auto &session : list->sessions)
            ids.push_back(session.sessionID);
    }
    return ids;
}

std::vector<std::string> terminalBlockIDs(std::string_view json)
{
    std::vector<std::string> ids;
    if (const auto list = readDocument<BlockList>(json)) {
        for (const auto &block : list->blocks) {
            if (block.creatorName == terminalCreator)
                ids.push_back(block.blockID);
        }
    }
    return ids;
}

std::optional<Date> parseDate(std::string_view text)
{
    if (auto date = Iso8601::parseDateTime(text, Iso8601::FractionalSeconds::required))
        return date;
    return Iso8601::parseDateTime(text, Iso8601::FractionalSeconds::forbidden);
}

} // namespace tamb::VekParser
