#include "DecimalText.h"

#include <charconv>

namespace tamb {

std::optional<int64_t> parseDecimalInt64(std::string_view text)
{
    // from_chars takes a minus but no plus, and a lone sign must fail either way.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || (text.front() == '-' && text.size() == 1))
        return std::nullopt;
    const std::string_view digits = text.front() == '-' ? text.substr(1) : text;
    if (digits.front() < '0' || digits.front() > '9')
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace tamb
