#pragma once

#include <string_view>

namespace tamb {

// A line of a key file (user defaults, a desktop entry), or a key or value in one, without the
// blanks around it: spaces and tabs, and the carriage return a file saved with CRLF line ends
// leaves at the end of each line.
constexpr std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace tamb
