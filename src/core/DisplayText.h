#pragma once

#include <string>
#include <string_view>

namespace tamb::DisplayText {

// Drops every control character and every invisible format character from a text that came from
// outside, keeping U+200D ZERO WIDTH JOINER so joined emoji survive. Nothing is replaced, trimmed
// or collapsed. Ill-formed UTF-8 is repaired to U+FFFD first.
std::string sanitize(std::string_view text);

// How much of one outside text a log line or the state file shows: a few hundred characters.
inline constexpr size_t shownBytes = 300;

// How much of one outside text is kept when it is read: far beyond any real path, name, status, title
// or id, and small enough that a field of megabytes costs a pass and the model no more than a short
// one. A text that is only shown keeps its first whole characters within it; an id, being a key, is
// kept whole or not at all.
inline constexpr size_t keptBytes = 4096;

// The text as it is when it takes at most maxBytes bytes; otherwise its first whole characters
// within maxBytes and an ellipsis, so that no outside text can make a log line or a debug file
// grow with it.
std::string shortened(std::string_view text, size_t maxBytes = shownBytes);

} // namespace tamb::DisplayText
