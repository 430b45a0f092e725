#include "VekParser.h"

#include "DisplayText.h"
#include "Iso8601.h"
#include "StrictJsonReader.h"
#include "Unicode.h"

#include <algorithm>

namespace tamb::VekParser {

namespace {

using StrictJson::Field;
using StrictJson::Keep;
using StrictJson::Keyed;
using StrictJson::Reader;

// Each wire object is read in full before any of it is used, so a bad value anywhere fails the whole
// document, also in a part that the document's kind does not use.
//
// Of the texts that are only shown, no more than a few kilobytes are kept, so a record of megabytes
// costs the model and every pass what a short one does. Ids are keys and are never cut: one past
// that bound is no id the companion makes, and fails its document (its one record, its one event)
// like an id of the wrong type, rather than standing for another id that shares its start.

struct WireRecord {
    struct Owner {
        Field<int32_t> pid;

        void readMember(Reader &r, std::string_view key) { r.readMember(key, Keyed{"pid", pid}); }
        bool complete() const { return pid.requiredOK(); }
    };

    Field<std::string> id;
    Field<std::string> state;
    Field<std::string> app;
    Field<std::string> effectiveApp;
    Field<std::string> title;
    Field<std::string> kind;
    Field<std::string> msg;
    Field<int64_t> progress;
    Field<Owner> owner;
    Field<std::string> updatedAt;

    void readMember(Reader &r, std::string_view key)
    {
        r.readMember(key, Keyed{"id", id, Keep::id}, Keyed{"state", state}, Keyed{"app", app, Keep::shown},
                     Keyed{"effective_app", effectiveApp, Keep::shown}, Keyed{"title", title, Keep::shown},
                     Keyed{"kind", kind, Keep::shown}, Keyed{"msg", msg, Keep::shown}, Keyed{"progress", progress},
                     Keyed{"owner", owner}, Keyed{"updated_at", updatedAt});
    }

    bool complete() const
    {
        return id.optionalOK() && state.requiredOK() && app.optionalOK() && effectiveApp.optionalOK()
            && title.optionalOK() && kind.optionalOK() && msg.optionalOK() && progress.optionalOK()
            && owner.optionalOK() && updatedAt.optionalOK();
    }

    // A given record id wins even when empty; the record's own id is the fallback.
    std::optional<VekStatus> status(std::optional<std::string> recordID) &&
    {
        const auto parsedState = programStateFromRaw(*state.value);
        if (!parsedState)
            return std::nullopt;
        VekStatus s;
        // The id is a key: kept as it came, so that ids differing only in invisible characters stay
        // apart and no id can stand for the block's own record; it is cleaned where it is shown.
        // The app and the kind reach the log, the state file, the inhibitor's reason and the row's
        // name: cleaned like the title, so that no direction override or control character comes
        // with them.
        s.recordID = recordID ? std::move(*recordID) : id.value.value_or("");
        s.state = *parsedState;
        if (const std::optional<std::string> &shownApp = effectiveApp.value ? effectiveApp.value : app.value)
            s.app = DisplayText::sanitize(*shownApp);
        if (title.value)
            s.title = DisplayText::sanitize(*title.value);
        if (kind.value)
            s.kind = DisplayText::sanitize(*kind.value);
        if (msg.value)
            s.message = DisplayText::sanitize(*msg.value);
        const bool showsProgress = s.state == ProgramState::working || s.state == ProgramState::blocked;
        if (showsProgress && progress.value && *progress.value >= 0 && *progress.value <= 100)
            s.progress = progress.value;
        if (owner.value)
            s.ownerPID = owner.value->pid.value;
        if (updatedAt.value)
            s.updatedAt = parseDate(*updatedAt.value);
        return s;
    }
};

struct StatusPayload {
    Field<std::string> id;
    Field<WireRecord> record;
    Field<std::vector<std::string>> ids;

    void readMember(Reader &r, std::string_view key)
    {
        r.readMember(key, Keyed{"id", id, Keep::id}, Keyed{"record", record}, Keyed{"ids", ids, Keep::id});
    }
    bool complete() const { return id.optionalOK() && record.optionalOK() && ids.optionalOK(); }
};

// `blockIDKeep`: Keep::id, or Keep::all only to read a line turned down already once more, to tell
// whether its block id alone was the cause.
template<Keep blockIDKeep>
struct BlockEventPayload {
    Field<std::string> blockID;
    Field<std::string> creatorName;
    Field<std::string> name;
    Field<StatusPayload> payload;

    void readMember(Reader &r, std::string_view key)
    {
        r.readMember(key, Keyed{"block_id", blockID, blockIDKeep}, Keyed{"creator_name", creatorName},
                     Keyed{"name", name}, Keyed{"payload", payload});
    }
    bool complete() const
    {
        return blockID.optionalOK() && creatorName.optionalOK() && name.optionalOK() && payload.optionalOK();
    }
};

template<Keep blockIDKeep>
struct SessionEvent {
    Field<std::string> type;
    Field<BlockEventPayload<blockIDKeep>> payload;

    void readMember(Reader &r, std::string_view key)
    {
        r.readMember(key, Keyed{"type", type}, Keyed{"payload", payload});
    }
    bool complete() const { return type.requiredOK() && payload.optionalOK(); }
};

struct SessionRef {
    Field<std::string> sessionID;

    void readMember(Reader &r, std::string_view key) { r.readMember(key, Keyed{"session_id", sessionID, Keep::id}); }
    bool complete() const { return sessionID.requiredOK(); }
};

template<Keep blockIDKeep>
struct Payload {
    Field<std::string> sessionID;
    Field<SessionRef> session;
    Field<SessionEvent<blockIDKeep>> event;

    void readMember(Reader &r, std::string_view key)
    {
        r.readMember(key, Keyed{"session_id", sessionID, Keep::id}, Keyed{"session", session}, Keyed{"event", event});
    }
    bool complete() const { return sessionID.optionalOK() && session.optionalOK() && event.optionalOK(); }
};

template<Keep blockIDKeep>
struct Envelope {
    Field<std::string> type;
    Field<Payload<blockIDKeep>> payload;

    void readMember(Reader &r, std::string_view key)
    {
        r.readMember(key, Keyed{"type", type}, Keyed{"payload", payload});
    }
    bool complete() const { return type.requiredOK() && payload.optionalOK(); }
};

struct ClientList {
    struct Info {
        Field<std::string> kind;

        void readMember(Reader &r, std::string_view key) { r.readMember(key, Keyed{"kind", kind}); }
        bool complete() const { return kind.optionalOK(); }
    };
    struct Principal {
        Field<int32_t> pid;

        void readMember(Reader &r, std::string_view key) { r.readMember(key, Keyed{"pid", pid}); }
        bool complete() const { return pid.optionalOK(); }
    };
    struct Client {
        Field<std::string> clientID;
        Field<Info> info;
        Field<Principal> principal;

        void readMember(Reader &r, std::string_view key)
        {
            r.readMember(key, Keyed{"client_id", clientID, Keep::id}, Keyed{"info", info},
                         Keyed{"principal", principal});
        }
        bool complete() const { return clientID.requiredOK() && info.optionalOK() && principal.optionalOK(); }
    };
    Field<std::vector<Client>> clients;

    void readMember(Reader &r, std::string_view key) { r.readMember(key, Keyed{"clients", clients}); }
    bool complete() const { return clients.requiredOK(); }
};

struct SnapshotResult {
    Field<std::vector<WireRecord>> records;

    void readMember(Reader &r, std::string_view key) { r.readMember(key, Keyed{"records", records}); }
    bool complete() const { return records.requiredOK(); }
};

struct SessionList {
    Field<std::vector<SessionRef>> sessions;

    void readMember(Reader &r, std::string_view key) { r.readMember(key, Keyed{"sessions", sessions}); }
    bool complete() const { return sessions.requiredOK(); }
};

struct BlockList {
    struct Block {
        Field<std::string> blockID;
        Field<std::string> creatorName;

        void readMember(Reader &r, std::string_view key)
        {
            r.readMember(key, Keyed{"block_id", blockID, Keep::id}, Keyed{"creator_name", creatorName});
        }
        bool complete() const { return blockID.requiredOK() && creatorName.requiredOK(); }
    };
    Field<std::vector<Block>> blocks;

    void readMember(Reader &r, std::string_view key) { r.readMember(key, Keyed{"blocks", blocks}); }
    bool complete() const { return blocks.requiredOK(); }
};

bool isBlank(char32_t c)
{
    return c == U'\t' || Unicode::isSpaceSeparator(c);
}

// The piece without the tabs and space separators around it; the bytes of a character that is not
// well-formed are no blank.
std::string_view withoutBlanksAround(std::string_view piece)
{
    while (!piece.empty()) {
        const Unicode::Decoded d = Unicode::decodeFirst(piece);
        if (!isBlank(d.scalar))
            break;
        piece.remove_prefix(d.length);
    }
    while (!piece.empty()) {
        size_t last = piece.size() - 1;
        while (last > 0 && piece.size() - last < 4 && (static_cast<unsigned char>(piece[last]) & 0xC0) == 0x80)
            --last;
        const Unicode::Decoded d = Unicode::decodeFirst(piece.substr(last));
        if (!d.wellFormed || d.length != piece.size() - last || !isBlank(d.scalar))
            break;
        piece.remove_suffix(d.length);
    }
    return piece;
}

// A piece of the version output as the summary holds it: well-formed and of a few kilobytes at most.
std::string shownPiece(std::string_view piece)
{
    return Unicode::repairUtf8(piece.substr(0, DisplayText::keptBytes));
}

template<Keep blockIDKeep>
std::optional<VekEvent> sessionEvent(SessionEvent<blockIDKeep> &event, std::string sessionID)
{
    if (!event.payload.value || !event.payload.value->blockID.value)
        return std::nullopt;
    BlockEventPayload<blockIDKeep> &block = *event.payload.value;
    std::string &blockID = *block.blockID.value;
    const std::string &type = *event.type.value;
    if (type == "block_closed")
        return VekEvent::blockClosed(std::move(sessionID), std::move(blockID));
    if (type != "block_event")
        return std::nullopt;
    if (block.creatorName.value != terminalCreator || !block.payload.value || !block.name.value)
        return std::nullopt;
    StatusPayload &data = *block.payload.value;
    if (*block.name.value == "program_status_changed") {
        if (!data.record.value)
            return std::nullopt;
        auto status = std::move(*data.record.value).status(std::move(data.id.value));
        if (!status)
            return std::nullopt;
        return VekEvent::statusChanged(std::move(sessionID), std::move(blockID), std::move(*status));
    }
    if (*block.name.value == "program_status_removed") {
        std::vector<std::string> recordIDs = std::move(data.ids.value).value_or(std::vector<std::string>{});
        return VekEvent::statusRemoved(std::move(sessionID), std::move(blockID), std::move(recordIDs));
    }
    return std::nullopt;
}

template<Keep blockIDKeep>
std::optional<VekEvent> envelopeEvent(Envelope<blockIDKeep> &envelope)
{
    const std::string &type = *envelope.type.value;
    if (type == "tamb_ready")
        return VekEvent::ready();
    if (!envelope.payload.value)
        return std::nullopt;
    Payload<blockIDKeep> &payload = *envelope.payload.value;
    if (type == "session_created") {
        if (!payload.session.value)
            return std::nullopt;
        return VekEvent::sessionCreated(std::move(*payload.session.value->sessionID.value));
    }
    if (type == "session_destroyed") {
        if (!payload.sessionID.value)
            return std::nullopt;
        return VekEvent::sessionDestroyed(std::move(*payload.sessionID.value));
    }
    if (type == "session_event") {
        if (!payload.sessionID.value || !payload.event.value)
            return std::nullopt;
        return sessionEvent(*payload.event.value, std::move(*payload.sessionID.value));
    }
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
    if (auto envelope = StrictJson::readDocument<Envelope<Keep::id>>(line))
        return envelopeEvent(*envelope);
    // Turned down. A status record turned down for its block id alone must not be lost without a
    // word: the line is read once more with the block id whole to tell.
    auto whole = StrictJson::readDocument<Envelope<Keep::all>>(line);
    if (!whole)
        return std::nullopt;
    std::optional<VekEvent> event = envelopeEvent(*whole);
    auto *changed = event ? std::get_if<VekEvent::StatusChanged>(&event->value) : nullptr;
    if (!changed || changed->blockID.size() <= DisplayText::keptBytes)
        return std::nullopt;
    return VekEvent::recordRejected(std::move(changed->sessionID), std::move(changed->blockID));
}

std::optional<AppClient> appClient(std::string_view json)
{
    auto list = StrictJson::readDocument<ClientList>(json);
    if (!list)
        return std::nullopt;
    for (auto &client : *list->clients.value) {
        if (client.info.value && client.info.value->kind.value == "app") {
            const auto &principal = client.principal.value;
            return AppClient{std::move(*client.clientID.value), principal ? principal->pid.value : std::nullopt};
        }
    }
    return std::nullopt;
}

std::optional<std::string> versionSummary(std::string_view output)
{
    // The first piece between line feeds that starts with each prefix once tabs and space separators
    // around it are trimmed (line breaks are not): looked for in place, as the output may be a
    // megabyte of lines.
    std::optional<std::string_view> version, api;
    for (size_t start = 0; start <= output.size() && !(version && api);) {
        const size_t end = std::min(output.find('\n', start), output.size());
        const std::string_view piece = withoutBlanksAround(output.substr(start, end - start));
        if (!version && piece.starts_with("vek "))
            version = piece;
        else if (!api && piece.starts_with("api: "))
            api = piece;
        start = end + 1;
    }
    if (!version)
        return std::nullopt;
    std::string summary = shownPiece(*version);
    if (api)
        summary += ", api " + shownPiece(api->substr(5));
    // Only ever shown, in the log and the state file.
    return DisplayText::shortened(DisplayText::sanitize(summary));
}

std::vector<VekStatus> snapshot(std::string_view json)
{
    std::vector<VekStatus> statuses;
    if (auto result = StrictJson::readDocument<SnapshotResult>(json)) {
        for (auto &record : *result->records.value) {
            if (auto status = std::move(record).status(std::nullopt))
                statuses.push_back(std::move(*status));
        }
    }
    return statuses;
}

std::vector<std::string> sessionIDs(std::string_view json)
{
    std::vector<std::string> ids;
    if (auto list = StrictJson::readDocument<SessionList>(json)) {
        for (auto &session : *list->sessions.value)
            ids.push_back(std::move(*session.sessionID.value));
    }
    return ids;
}

std::vector<std::string> terminalBlockIDs(std::string_view json)
{
    std::vector<std::string> ids;
    if (auto list = StrictJson::readDocument<BlockList>(json)) {
        for (auto &block : *list->blocks.value) {
            if (block.creatorName.value == terminalCreator)
                ids.push_back(std::move(*block.blockID.value));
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
