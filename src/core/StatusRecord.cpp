/*
 * Gives ProgramState and RecordSource their text forms, and gives RecordSource the hash it needs
 * as an unordered-map key. programStateFromRaw searches the one switch in rawValue instead of
 * keeping a second table. Quoting checks each byte against a table. Text with no marked byte is
 * copied whole; otherwise runs of plain bytes are appended between escapes. RecordSource::text
 * builds plain companion ids in a stack buffer and falls back to the quoting path for the rest.
 */
#include "StatusRecord.h"
#include "ProgramState.h"
#include "RecordSource.h"
#include "Unicode.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tamb {

std::string_view rawValue(ProgramState state)
{
    switch (state) {
    case ProgramState::idle: return "idle";
    case ProgramState::working: return "working";
    case ProgramState::done: return "done";
    case ProgramState::blocked: return "blocked";
    case ProgramState::error: return "error";
    }
    // Reached only for a value outside the five enumerators, such as one cast from an integer.
    return "idle";
}

std::optional<ProgramState> programStateFromRaw(std::string_view text)
{
    // A linear search over the five states; the comparison is exact and case-sensitive.
    for (ProgramState state : allProgramStates) {
        if (rawValue(state) == text)
            return state;
    }
    return std::nullopt;
}

namespace {

// Bytes that are, or may begin, a character written as an escape. 0xc2 and 0xe2 lead the UTF-8
// forms of the C1 controls and of the line and paragraph separators.
constexpr std::array<bool, 256> escapedBytes = [] {
    std::array<bool, 256> table{};
    // Marks every C0 control byte; the loop below adds DEL, the backslash, both quotes and the two
    // lead bytes.
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    for (const char c : {'\x7f', '\\', '"', '\'', '\xc2', '\xe2'})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool needsEscape(unsigned char c)
{
    return escapedBytes[c];
}

bool isPlain(const std::string &text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return needsEscape(static_cast<unsigned char>(c)); });
}

void appendCodePoint(std::string &out, char32_t codePoint)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(codePoint));
    out += buf;
}

void appendQuoted(std::string &out, const std::string &text)
{
    out += '"';
    if (isPlain(text)) {
        out += text;
        out += '"';
        return;
    }
    // run is the start of the bytes not yet copied; each escape first appends text[run, i).
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needsEscape(c))
            continue;
        if (c == 0xc2 || c == 0xe2) {
            const auto wide = Unicode::wideControlAt(text, i);
            // A lead byte that does not begin a wide control is ordinary UTF-8, so it stays in the
            // pending run.
            if (!wide)
                continue;
            out.append(text, run, i - run);
            appendCodePoint(out, wide->scalar);
            // Skips the rest of the sequence; the loop's own ++i then passes its last byte.
            i += wide->length - 1;
            run = i + 1;
            continue;
        }
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default: appendCodePoint(out, c);
        }
    }
    out.append(text, run, std::string::npos);
    out += '"';
}

} // namespace

std::string quotedText(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out;
}

std::string RecordSource::text() const
{
    if (const Vek *v = asVek()) {
        constexpr std::string_view head = "vek(blockID: ", middle = ", recordID: ";
        // Plain ids, the usual case, are assembled on the stack and copied into the string once.
        char buffer[160];
        // The five extra bytes are the four quotes and the closing parenthesis.
        const size_t plainSize = head.size() + middle.size() + v->blockID.size() + v->recordID.size() + 5;
        // Ids that would not fit in the buffer, or that hold a byte needing an escape, take the
        // general path below.
        if (plainSize <= sizeof buffer && isPlain(v->blockID) && isPlain(v->recordID)) {
            char *end = buffer;
            const auto put = [&](std::string_view piece) { end = std::copy(piece.begin(), piece.end(), end); };
            put(head);
            *end++ = '"';
            put(v->blockID);
            *end++ = '"';
            put(middle);
            *end++ = '"';
            put(v->recordID);
            *end++ = '"';
            *end++ = ')';
            return std::string(buffer, end);
        }
        std::string out;
        out.reserve(head.size() + middle.size() + v->blockID.size() + v->recordID.size() + 5);
        out += head;
        appendQuoted(out, v->blockID);
        out += middle;
        appendQuoted(out, v->recordID);
        out += ')';
        return out;
    }
    if (const ClaudeSession *c = asClaudeSession())
        return "claudeSession(pid: " + std::to_string(c->pid) + ")";
    return "manual";
}

} // namespace tamb

size_t std::hash<tamb::RecordSource>::operator()(const tamb::RecordSource &source) const noexcept
{
    if (const auto *v = source.asVek())
        return std::hash<std::string>()(v->blockID) * 31 + std::hash<std::string>()(v->recordID);
    if (const auto *c = source.asClaudeSession())
        return std::hash<int32_t>()(c->pid) ^ 0x9e3779b9u;
    return 0x5bd1e995u;
}
