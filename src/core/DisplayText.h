#pragma once

#include <string>
#include <string_view>

namespace tamb::DisplayText {

// Drops every control character and every invisible format character from a text that came from
// outside, keeping U+200D ZERO WIDTH JOINER so joined emoji survive. Nothing is replaced, trimmed
// or collapsed. Ill-formed UTF-8 is repaired to U+FFFD first.
std::string sanitize(std::string_view text);

} // namespace tamb::DisplayText
