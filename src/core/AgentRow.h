#pragma once

#include "ClaudeSession.h"
#include "Date.h"
#include "Policy.h"
#include "ProgramState.h"
#include "RecordSource.h"
#include "StatusRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tamb {

// One panel row per agent: a companion terminal block with all its records, one Claude session, or
// the manual hold.
struct AgentRow {
    // Where the row comes from.
    struct Origin {
        struct Vek {
            std::string blockID;
            friend bool operator==(const Vek &, const Vek &) = default;
        };
        struct ClaudeSession {
            friend bool operator==(const ClaudeSession &, const ClaudeSession &) = default;
        };
        struct Manual {
            friend bool operator==(const Manual &, const Manual &) = default;
        };

        std::variant<Vek, ClaudeSession, Manual> value;

        static Origin vek(std::string blockID) { return {Vek{std::move(blockID)}}; }
        static Origin claudeSession() { return {ClaudeSession{}}; }
        static Origin manual() { return {Manual{}}; }

        // The source as the detail page names it.
        std::string label() const;

        friend bool operator==(const Origin &, const Origin &) = default;
    };

    // One further record of the row.
    struct Child {
        std::string id;
        std::string title;
        ProgramState state = ProgramState::idle;
        std::optional<int64_t> progress;
        std::optional<Date> holdUntil;

        friend bool operator==(const Child &, const Child &) = default;
    };

    std::string id;
    std::string name;
    std::optional<std::string> app;
    Origin origin;
    ProgramState state = ProgramState::idle;
    std::optional<std::string> kind;
    std::optional<std::string> message;
    std::optional<int64_t> progress;
    Date since;
    std::optional<int32_t> pid;
    std::optional<std::string> cwd;
    std::optional<Date> holdUntil;
    bool isRemote = false;
    bool remoteControlEnabled = false;
    bool isDismissed = false;
    std::string reason;
    std::vector<Child> children;
    std::vector<RecordSource> sources;

    bool isManual() const;
    bool isHoldingForWork() const;
    std::vector<std::string> childTitles() const;

    // The rows for a decision: holding rows first, then by name as a file manager orders names.
    static std::vector<AgentRow> build(const Decision &decision, const std::vector<ClaudeSession> &sessions);

    friend bool operator==(const AgentRow &, const AgentRow &) = default;

private:
    static std::string displayName(const StatusRecord &record, const ClaudeSession *session);
};

} // namespace tamb
