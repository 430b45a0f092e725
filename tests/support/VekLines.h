#pragma once

// The companion watcher's lines as the watch script writes them, its keys in its order. The parts
// that are JSON of their own (an event, a payload, a record, a list of ids) go in as JSON text, so
// that a test can put anything there.

#include <cstdio>
#include <string>
#include <string_view>

namespace tamb::test::vekLine {

// A JSON string of the text: quotes, backslashes and controls escaped, every other byte as it is.
inline std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A session, block or record id, or a name: plain text, quoted for the line, or with escaped() the
// inside of the JSON string as it stands, escapes and all.
class Text {
public:
    Text(std::string_view plain) : m_json(jsonString(plain)) {}
    Text(const std::string &plain) : m_json(jsonString(plain)) {}
    Text(const char *plain) : m_json(jsonString(plain)) {}

    static Text escaped(std::string_view inside)
    {
        Text text("");
        text.m_json = "\"" + std::string(inside) + "\"";
        return text;
    }

    const std::string &json() const { return m_json; }

private:
    std::string m_json;
};

inline std::string ready()
{
    return R"({"type":"tamb_ready"})";
}

inline std::string sessionEvent(const Text &session, const std::string &event)
{
    return R"({"type":"session_event","payload":{"session_id":)" + session.json() + R"(,"event":)" + event + "}}";
}

inline std::string blockEvent(const Text &session, const Text &block, const Text &name, const std::string &payload,
                              const Text &creator = "com.brightmantle.terminal")
{
    return sessionEvent(session,
                        R"({"type":"block_event","payload":{"block_id":)" + block.json() + R"(,"creator_name":)"
                            + creator.json() + R"(,"name":)" + name.json() + R"(,"payload":)" + payload + "}}");
}

// `record` is the record's JSON text, such as {"state":"working"}.
inline std::string statusChanged(const Text &session, const Text &block, const Text &recordID,
                                 const std::string &record)
{
    return blockEvent(session, block, "program_status_changed",
                      R"({"id":)" + recordID.json() + R"(,"record":)" + record + "}");
}

// `ids` is the JSON text of the list, such as ["a","b"].
inline std::string statusRemoved(const Text &session, const Text &block, const std::string &ids)
{
    return blockEvent(session, block, "program_status_removed", R"({"ids":)" + ids + "}");
}

inline std::string blockClosed(const Text &session, const Text &block)
{
    return sessionEvent(session, R"({"type":"block_closed","payload":{"block_id":)" + block.json() + "}}");
}

inline std::string sessionDestroyed(const Text &session)
{
    return R"({"type":"session_destroyed","payload":{"session_id":)" + session.json() + "}}";
}

} // namespace tamb::test::vekLine
