#include "ClaudeSession.h"

#include "StrictJson.h"

namespace tamb {

namespace {

// The file as read, before it becomes a session.
struct File {
    int32_t pid = 0;
    std::optional<std::string> sessionId;
    std::optional<std::string> cwd;
    std::optional<std::string> name;
    std::optional<std::string> status;
    std::optional<std::string> bridgeSessionId;
    std::optional<std::string> parkedJobId;
};

File readFile(std::string_view bytes)
{
    using namespace StrictJson;
    const Json document = StrictJson::parse(bytes);
    const Json &object = requireObject(document, "session file");
    File file;
    file.pid = requiredInt32(object, "pid");
    file.sessionId = optionalString(object, "sessionId");
    file.cwd = optionalString(object, "cwd");
    file.name = optionalString(object, "name");
    file.status = optionalString(object, "status");
    file.bridgeSessionId = optionalString(object, "bridgeSessionId");
    file.parkedJobId = optionalString(object, "parkedJobId");
    return file;
}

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
    File file;
    try {
        file = readFile(bytes);
    } catch (const std::exception &) {
        // Any unreadable file is simply not a session; the caller leaves it out.
        return std::nullopt;
    }

    ClaudeSession session;
    session.pid = file.pid;
    session.sessionID = std::move(file.sessionId);
    session.cwd = std::move(file.cwd);
    session.name = std::move(file.name);
    if (file.status)
        session.state = stateForStatus(*file.status);
    session.rawStatus = std::move(file.status);
    session.isRemote = file.bridgeSessionId && !file.bridgeSessionId->empty();
    if (file.parkedJobId && !file.parkedJobId->empty())
        session.parkedJobID = std::move(file.parkedJobId);
    return session;
}

std::optional<StatusRecord> ClaudeSession::record(Date observedAt) const
{
    if (!state || parkedJobID)
        return std::nullopt;
    return StatusRecord(RecordSource::claudeSession(pid), *state, std::string("claude-code"),
                        std::nullopt, std::nullopt, name, std::nullopt, pid, observedAt,
                        std::nullopt);
}

} // namespace tamb
