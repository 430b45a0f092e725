/*
 * Defines the record that the store keeps for each source and that the policy judges.
 */
#pragma once

#include "Date.h"
#include "ProgramState.h"
#include "RecordSource.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tamb {

// One observed status of an agent or program.
struct StatusRecord {
    RecordSource source;
    ProgramState state = ProgramState::idle;
    std::optional<std::string> app;
    std::optional<std::string> title;
    std::optional<std::string> kind;
    std::optional<std::string> message;
    std::optional<int64_t> progress;
    std::optional<int32_t> ownerPID;
    // When the current state began; RecordStore::apply keeps it across updates that leave the
    // state unchanged.
    Date stateSince;
    // When set, Policy::verdict treats the record as a manual hold, ahead of state, dismissal and
    // owner.
    std::optional<Date> expiresAt;
    // Not a constructor parameter: a new record starts undismissed, and apply carries the stored
    // flag over while the state stays the same.
    bool isDismissed = false;

    StatusRecord(RecordSource source, ProgramState state, std::optional<std::string> app,
                 std::optional<std::string> title, std::optional<std::string> kind, std::optional<std::string> message,
                 std::optional<int64_t> progress, std::optional<int32_t> ownerPID, Date stateSince,
                 std::optional<Date> expiresAt)
        : source(std::move(source)), state(state), app(std::move(app)), title(std::move(title)), kind(std::move(kind)),
          message(std::move(message)), progress(progress), ownerPID(ownerPID), stateSince(stateSince),
          expiresAt(expiresAt)
    {
    }

    friend bool operator==(const StatusRecord &, const StatusRecord &) = default;
};

} // namespace tamb
