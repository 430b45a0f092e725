#pragma once

#include "VekStatus.h"

#include <string>
#include <variant>
#include <vector>

namespace tamb {

// One parsed line of the companion watcher's output.
struct VekEvent {
    struct SessionCreated {
        std::string sessionID;
        friend bool operator==(const SessionCreated &, const SessionCreated &) = default;
    };
    struct SessionDestroyed {
        std::string sessionID;
        friend bool operator==(const SessionDestroyed &, const SessionDestroyed &) = default;
    };
    struct StatusChanged {
        std::string sessionID;
        std::string blockID;
        VekStatus status;
        friend bool operator==(const StatusChanged &, const StatusChanged &) = default;
    };
    struct StatusRemoved {
        std::string sessionID;
        std::string blockID;
        std::vector<std::string> recordIDs;
        friend bool operator==(const StatusRemoved &, const StatusRemoved &) = default;
    };
    struct BlockClosed {
        std::string sessionID;
        std::string blockID;
        friend bool operator==(const BlockClosed &, const BlockClosed &) = default;
    };
    // A status record turned down for its block id alone, longer than any id is kept: its sender is
    // told of it. The id is as it came.
    struct RecordRejected {
        std::string sessionID;
        std::string blockID;
        friend bool operator==(const RecordRejected &, const RecordRejected &) = default;
    };
    // The watcher has sent its first snapshot and is now following changes.
    struct Ready {
        friend bool operator==(const Ready &, const Ready &) = default;
    };

    std::variant<SessionCreated, SessionDestroyed, StatusChanged, StatusRemoved, BlockClosed, RecordRejected, Ready>
        value;

    static VekEvent sessionCreated(std::string sessionID) { return {SessionCreated{std::move(sessionID)}}; }
    static VekEvent sessionDestroyed(std::string sessionID) { return {SessionDestroyed{std::move(sessionID)}}; }
    static VekEvent statusChanged(std::string sessionID, std::string blockID, VekStatus status)
    {
        return {StatusChanged{std::move(sessionID), std::move(blockID), std::move(status)}};
    }
    static VekEvent statusRemoved(std::string sessionID, std::string blockID, std::vector<std::string> recordIDs)
    {
        return {StatusRemoved{std::move(sessionID), std::move(blockID), std::move(recordIDs)}};
    }
    static VekEvent blockClosed(std::string sessionID, std::string blockID)
    {
        return {BlockClosed{std::move(sessionID), std::move(blockID)}};
    }
    static VekEvent recordRejected(std::string sessionID, std::string blockID)
    {
        return {RecordRejected{std::move(sessionID), std::move(blockID)}};
    }
    static VekEvent ready() { return {Ready{}}; }

    // The case's payload, or null for another case: if (auto *c = event.as<VekEvent::StatusChanged>()).
    template<class Case>
    const Case *as() const
    {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const VekEvent &, const VekEvent &) = default;
};

} // namespace tamb
