#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace tamb {

// Identity of a status record and key of the record store.
struct RecordSource {
    // A program-status record of one companion terminal block. An empty recordID is the block's own
    // record; "a/b" descends from "a".
    struct Vek {
        std::string blockID;
        std::string recordID;
        friend bool operator==(const Vek &, const Vek &) = default;
    };
    struct ClaudeSession {
        int32_t pid = 0;
        friend bool operator==(const ClaudeSession &, const ClaudeSession &) = default;
    };
    struct Manual {
        friend bool operator==(const Manual &, const Manual &) = default;
    };

    std::variant<Vek, ClaudeSession, Manual> value;

    static RecordSource vek(std::string blockID, std::string recordID)
    {
        return {Vek{std::move(blockID), std::move(recordID)}};
    }
    static RecordSource claudeSession(int32_t pid) { return {ClaudeSession{pid}}; }
    static RecordSource manual() { return {Manual{}}; }

    const Vek *asVek() const { return std::get_if<Vek>(&value); }
    const ClaudeSession *asClaudeSession() const { return std::get_if<ClaudeSession>(&value); }
    bool isManual() const { return std::holds_alternative<Manual>(value); }

    friend bool operator==(const RecordSource &, const RecordSource &) = default;

    // The case name with its labelled payload, e.g. vek(blockID: "B", recordID: "R"),
    // claudeSession(pid: -7) or manual.
    std::string text() const;
};

// A text value as it stands inside an enumeration's text form: double quotes, with backslash,
// quotes, newline, return, tab and NUL escaped, other control characters as \u{XX}.
std::string quotedText(const std::string &text);

} // namespace tamb

template<>
struct std::hash<tamb::RecordSource> {
    size_t operator()(const tamb::RecordSource &source) const noexcept;
};
