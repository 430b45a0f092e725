#pragma once

#include "Date.h"
#include "ProgramState.h"
#include "StatusRecord.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tamb {

// One program-status record reported by the companion terminal, as the watcher line parser reads
// it. Title and message are already cleaned for display.
struct VekStatus {
    // Empty for the block's own record; "parent/child" for a descendant.
    std::string recordID;
    ProgramState state = ProgramState::idle;
    std::optional<std::string> app;
    std::optional<std::string> title;
    std::optional<std::string> kind;
    std::optional<std::string> message;
    // 0 to 100, only while working or blocked.
    std::optional<int64_t> progress;
    std::optional<int32_t> ownerPID;
    // The companion's own time of the last update.
    std::optional<Date> updatedAt;

    // The store record for this status in the given block. The session is part of no key. The state
    // began at the companion's update time, but never later than when it was observed.
    StatusRecord record(const std::string &blockID, Date observedAt) const;

    friend bool operator==(const VekStatus &, const VekStatus &) = default;
};

} // namespace tamb
