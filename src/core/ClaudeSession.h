#pragma once

#include "Date.h"
#include "ProgramState.h"
#include "StatusRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tamb {

// One Claude session file from ~/.claude/sessions.
struct ClaudeSession {
    int32_t pid = 0;
    std::optional<std::string> sessionID;
    std::optional<std::string> cwd;
    std::optional<std::string> name;
    std::optional<ProgramState> state;
    std::optional<std::string> rawStatus;
    bool isRemote = false;
    std::optional<std::string> parkedJobID;

    // None when the bytes are not a readable session file; never throws.
    static std::optional<ClaudeSession> parse(std::string_view bytes);

    // None for a session without a state or with a parked job.
    std::optional<StatusRecord> record(Date observedAt) const;

    // The pids of the sessions under remote control.
    static std::unordered_set<int32_t> remotePIDs(const std::vector<ClaudeSession> &sessions);

    friend bool operator==(const ClaudeSession &, const ClaudeSession &) = default;
};

} // namespace tamb
