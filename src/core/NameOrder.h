#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamb::NameOrder {

// The order of names in lists the user reads, as a file manager sorts them: case, character width
// and accents are ignored at first, runs of digits compare by their numeric value ("job 9" before
// "job 10", at any length), and only names that still tie are told apart by accents, then by case
// (lower first), then by their bytes. The result is a total order on byte strings, so it is a strict
// weak order and sorts stably.
//
// Latin letters (ASCII, Latin-1 and Latin Extended-A), full-width forms, Greek and Cyrillic fold
// their case; other scripts compare by code point after the Latin letters. Punctuation and blanks
// come before digits, digits before letters.
class Key {
public:
    explicit Key(std::string_view name);

    // Negative, zero or positive as a sorts before, with or after b.
    friend int compare(const Key &a, const Key &b);

private:
    struct Element {
        int group = 0;          // punctuation, digit run, letter
        uint32_t primary = 0;   // folded character; unused for a digit run
        std::string digits;     // a digit run without leading zeros
        uint32_t secondary = 0; // accent, or the count of leading zeros
        uint8_t tertiary = 0;   // upper case and full width
    };

    std::vector<Element> elements_;
    std::string bytes_;

    static int comparePrimary(const Element &a, const Element &b);
};

int compare(std::string_view a, std::string_view b);

inline bool ascending(std::string_view a, std::string_view b)
{
    return compare(a, b) < 0;
}

} // namespace tamb::NameOrder
