#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamb {

// The interface's texts name the platform in a few places ("the Mac", "macOS", the menu bar, the
// admin rule, the battery settings). They are written once in the platform-neutral form the rest
// of the texts use, and turned into the words of this system here, in one place.
struct WordPair {
    std::string_view original;
    std::string_view linux;
};

// Whole phrases that change as a unit; tried before the single words.
const std::vector<WordPair> &platformPhrases();

// The text with this system's words in place of the platform's: the phrases above, then "macOS"
// ("The system" at the start of a sentence, else "the system") and the word "Mac" ("computer").
std::string platformWords(std::string_view text);

} // namespace tamb
