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
    // Plain data, so that building a key costs one allocation for the elements whatever the name.
    struct Element {
        uint8_t group = 0;       // punctuation, digit run, letter
        uint8_t tertiary = 0;    // upper case and full width
        uint32_t primary = 0;    // folded character; for a digit run, where its digits start in digits_
        uint32_t digitCount = 0; // digits of a run without its leading zeros
        uint32_t secondary = 0;  // accent, or the count of leading zeros
    };

    template<typename Points>
    void append(const Points &points);
    std::string_view digitsOf(const Element &element) const;

    std::vector<Element> elements_;
    std::string digits_; // the digit runs, leading zeros dropped, one after another
    std::string bytes_;
};

int compare(std::string_view a, std::string_view b);

inline bool ascending(std::string_view a, std::string_view b)
{
    return compare(a, b) < 0;
}

} // namespace tamb::NameOrder
