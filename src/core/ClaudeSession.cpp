#include "ClaudeSession.h"

#include "DisplayText.h"
#include "StrictJsonReader.h"

namespace tamb {

namespace {

// The file as read, before it becomes a session: in one pass, without a tree, since the directory
// is read again on every change and any file in it may be large or hostile.
struct File {
    StrictJson::Field<int32_t> pid;
    StrictJson::Field<std::string> sessionId;
    StrictJson::Field<std::string> cwd;
    StrictJson::Field<std::string> name;
    StrictJson::Field<std::string> status;
    StrictJson::Field<std::string> bridgeSessionId;
    StrictJson::Field<std::string> parkedJobId;

    // The texts are only shown (the status only compared with two short words), so a megabyte in one
    // is kept to its first few kilobytes; an id past them turns the file down.
    void readMember(StrictJson::Reader &r, std::string_view key)
    {
        using StrictJson::Keep;
        using StrictJson::Keyed;
        r.readMember(key, Keyed{"pid", pid}, Keyed{"sessionId", sessionId, Keep::id}, Keyed{"cwd", cwd, Keep::shown},
                     Keyed{"name", name, Keep::shown}, Keyed{"status", status, Keep::shown},
                     Keyed{"bridgeSessionId", bridgeSessionId, Keep::id}, Keyed{"parkedJobId", parkedJobId, Keep::id});
    }
    bool complete() const
    {
        return pid.requiredOK() && sessionId.optionalOK() && cwd.optionalOK() && name.optionalOK()
            && status.optionalOK() && bridgeSessionId.optionalOK() && parkedJobId.optionalOK();
    }
};

// Claude writes its own words, not the record states: only these two are understood.
std::optional<ProgramState> stateForStatus(const std::string &status)
{
    if (status == "busy")
        return ProgramState::working;
    if (status == "idle")
        return ProgramState::idle;
    return std::nullopt;
}

} // namespace

std::optional<ClaudeSession> ClaudeSession::parse(std::string_view bytes)
{
    // Any unreadable file is simply not a session; the caller leaves it out.
    std::optional<File> file = StrictJson::readDocument<File>(bytes);
    if (!file)
        return std::nullopt;

    ClaudeSession session;
    session.pid = *file->pid.value;
    session.sessionID = std::move(file->sessionId.value);
    // Both are shown to the user (the row's name is the working directory's last part) and come
    // from a file anyone may write: cleaned as companion titles are, so that a direction override
    // cannot turn one name into another and no control character reaches a view or a log line.
    if (file->cwd.value)
        session.cwd = DisplayText::sanitize(*file->cwd.value);
    if (file->name.value)
        session.name = DisplayText::sanitize(*file->name.value);
    // The state follows the status as written; the text itself is shown in the log and the state
    // file, and is cleaned like the name.
    if (file->status.value) {
        session.state = stateForStatus(*file->status.value);
        session.rawStatus = DisplayText::sanitize(*file->status.value);
    }
    session.isRemote = file->bridgeSessionId.value && !file->bridgeSessionId.value->empty();
    if (file->parkedJobId.value && !file->parkedJobId.value->empty())
        session.parkedJobID = std::move(file->parkedJobId.value);
    return session;
}

std::optional<StatusRecord> ClaudeSession::record(Date observedAt) const
{
    if (!state || parkedJobID)
        return std::nullopt;
    return StatusRecord(RecordSource::claudeSession(pid), *state, std::string("claude-code"), std::nullopt,
                        std::nullopt, name, std::nullopt, pid, observedAt, std::nullopt);
}

std::unordered_set<int32_t> ClaudeSession::remotePIDs(const std::vector<ClaudeSession> &sessions)
{
    std::unordered_set<int32_t> pids;
    for (const ClaudeSession &session : sessions) {
        if (session.isRemote)
            pids.insert(session.pid);
    }
    return pids;
}

} // namespace tamb
