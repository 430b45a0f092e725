#include "NameOrder.h"

#include "Unicode.h"

#include <algorithm>
#include <array>

namespace tamb::NameOrder {

namespace {

enum Group { punctuation = 0, digitRun = 1, letter = 2 };

enum Tertiary : uint8_t { upperCase = 1, fullWidth = 2 };

// One character after folding: its base letters (up to two, for ß, æ, œ, ĳ, þ), whether it carried
// an accent (the secondary weight), and its case.
struct Folded {
    int group = letter;
    std::array<uint32_t, 2> base{};
    int baseCount = 1;
    uint32_t secondary = 0;
    bool upper = false;
};

// Base letters of the lower-case letters U+00E0 to U+00FF, whose upper case lies 0x20 below; ""
// marks the symbols ÷ and ×. ß (U+00DF) has no upper case in this block and is handled apart.
constexpr std::array<const char *, 32> latin1Bases = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",
};

// Base letters of U+0100 to U+017F, one character per code point; '2' marks a ligature.
constexpr std::string_view latinExtendedABases = "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii22jjkkklllllll"
                                                 "lllnnnnnnnnnoooooo22rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
static_assert(latinExtendedABases.size() == 0x80);

Folded foldLatinExtendedA(uint32_t point)
{
    Folded folded;
    const char base = latinExtendedABases[point - 0x100];
    if (base == '2') {
        const bool ij = point <= 0x133;
        folded.base = {static_cast<uint32_t>(ij ? 'i' : 'o'), static_cast<uint32_t>(ij ? 'j' : 'e')};
        folded.baseCount = 2;
    } else {
        folded.base[0] = static_cast<uint32_t>(base);
    }
    // Upper case sits on even code points except in the three runs that start on an odd one.
    bool upper;
    if (point == 0x138 || point == 0x149 || point == 0x17F)
        upper = false;
    else if (point == 0x178)
        upper = true;
    else if ((point >= 0x139 && point <= 0x148) || (point >= 0x179 && point <= 0x17E))
        upper = point % 2 == 1;
    else
        upper = point % 2 == 0;
    folded.upper = upper;
    uint32_t lower = upper ? point + 1 : point;
    if (point == 0x178)
        lower = 0xFF;
    if (point == 0x130)
        lower = 0x130; // İ has no single-letter lower case; keep it apart from ı and i
    folded.secondary = lower;
    return folded;
}

Folded fold(uint32_t point)
{
    Folded folded;
    folded.base[0] = point;
    if (point < 0x80) {
        if (point >= 'A' && point <= 'Z') {
            folded.base[0] = point + 0x20;
            folded.upper = true;
        } else if (!(point >= 'a' && point <= 'z')) {
            folded.group = punctuation;
        }
        return folded;
    }
    if (point >= 0xC0 && point <= 0xFF) {
        const bool upper = point < 0xE0 && point != 0xDF;
        const uint32_t lower = upper ? point + 0x20 : point;
        const char *base = point == 0xDF ? "ss" : latin1Bases[lower - 0xE0];
        if (*base == '\0') {
            folded.group = punctuation;
            return folded;
        }
        folded.base[0] = static_cast<unsigned char>(base[0]);
        folded.baseCount = base[1] ? 2 : 1;
        folded.base[1] = static_cast<unsigned char>(base[1]);
        folded.secondary = lower;
        folded.upper = upper;
        return folded;
    }
    if (point >= 0x100 && point <= 0x17F)
        return foldLatinExtendedA(point);
    if (point >= 0x391 && point <= 0x3A9 && point != 0x3A2) {
        folded.base[0] = point + 0x20;
        folded.upper = true;
    } else if (point >= 0x410 && point <= 0x42F) {
        folded.base[0] = point + 0x20;
        folded.upper = true;
    } else if (point >= 0x400 && point <= 0x40F) {
        folded.base[0] = point + 0x50;
        folded.upper = true;
    } else if (point < 0xC0 || (point >= 0x2000 && point <= 0x2BFF) || (point >= 0x3000 && point <= 0x303F)) {
        folded.group = punctuation;
    }
    return folded;
}

// Full-width ASCII and the ideographic space stand for their narrow forms.
uint32_t narrow(uint32_t point, bool &wide)
{
    wide = false;
    if (point >= 0xFF01 && point <= 0xFF5E) {
        wide = true;
        return point - 0xFF01 + 0x21;
    }
    if (point == 0x3000) {
        wide = true;
        return ' ';
    }
    return point;
}

uint32_t codePoint(char byte)
{
    return static_cast<unsigned char>(byte);
}

uint32_t codePoint(char32_t point)
{
    return point;
}

int sign(auto a, auto b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

Key::Key(std::string_view name) : bytes_(name)
{
    elements_.reserve(name.size());
    // Most names are plain ASCII: their bytes are their code points, so nothing needs decoding.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        append(name);
        return;
    }
    // Ill-formed bytes become U+FFFD; the final comparison of bytes still tells such names apart.
    append(Unicode::decodeUtf8(name));
}

template<typename Points>
void Key::append(const Points &points)
{
    const auto pointAt = [&](size_t i) { return codePoint(points[i]); };
    size_t i = 0;
    while (i < points.size()) {
        bool wide = false;
        const uint32_t point = narrow(pointAt(i), wide);
        if (point >= '0' && point <= '9') {
            Element run;
            run.group = digitRun;
            run.primary = static_cast<uint32_t>(digits_.size());
            bool anyWide = false;
            bool leading = true;
            for (; i < points.size(); ++i) {
                bool digitWide = false;
                const uint32_t digit = narrow(pointAt(i), digitWide);
                if (digit < '0' || digit > '9')
                    break;
                anyWide = anyWide || digitWide;
                if (leading && digit == '0') {
                    ++run.secondary;
                    continue;
                }
                leading = false;
                digits_.push_back(static_cast<char>(digit));
            }
            run.digitCount = static_cast<uint32_t>(digits_.size()) - run.primary;
            run.tertiary = anyWide ? fullWidth : 0;
            elements_.push_back(run);
            continue;
        }
        if (point < 0x80) {
            // ASCII folds to itself or its lower case and never splits.
            Element element;
            const bool upper = point >= 'A' && point <= 'Z';
            element.group = upper || (point >= 'a' && point <= 'z') ? letter : punctuation;
            element.primary = upper ? point + 0x20 : point;
            element.tertiary = static_cast<uint8_t>((upper ? upperCase : 0) | (wide ? fullWidth : 0));
            elements_.push_back(element);
            ++i;
            continue;
        }
        const Folded folded = fold(point);
        for (int k = 0; k < folded.baseCount; ++k) {
            Element element;
            element.group = static_cast<uint8_t>(folded.group);
            element.primary = folded.base[static_cast<size_t>(k)];
            if (k == 0) {
                element.secondary = folded.secondary;
                element.tertiary = static_cast<uint8_t>((folded.upper ? upperCase : 0) | (wide ? fullWidth : 0));
            }
            elements_.push_back(element);
        }
        ++i;
    }
}

std::string_view Key::digitsOf(const Element &element) const
{
    return std::string_view(digits_).substr(element.primary, element.digitCount);
}

int compare(const Key &a, const Key &b)
{
    // Equal bytes make equal keys; lists often repeat a name, and this spares the three passes.
    if (a.bytes_ == b.bytes_)
        return 0;
    const auto &x = a.elements_;
    const auto &y = b.elements_;
    const size_t common = std::min(x.size(), y.size());
    for (size_t i = 0; i < common; ++i) {
        const Key::Element &p = x[i];
        const Key::Element &q = y[i];
        if (p.group != q.group)
            return sign(p.group, q.group);
        if (p.group != digitRun) {
            if (p.primary != q.primary)
                return sign(p.primary, q.primary);
            continue;
        }
        // Without leading zeros the longer run is the larger number; equal lengths compare digit by digit.
        if (p.digitCount != q.digitCount)
            return sign(p.digitCount, q.digitCount);
        if (const int c = a.digitsOf(p).compare(b.digitsOf(q)))
            return sign(c, 0);
    }
    if (x.size() != y.size())
        return sign(x.size(), y.size());
    for (size_t i = 0; i < common; ++i) {
        if (x[i].secondary != y[i].secondary)
            return sign(x[i].secondary, y[i].secondary);
    }
    for (size_t i = 0; i < common; ++i) {
        if (x[i].tertiary != y[i].tertiary)
            return sign(x[i].tertiary, y[i].tertiary);
    }
    return sign(a.bytes_.compare(b.bytes_), 0);
}

int compare(std::string_view a, std::string_view b)
{
    return compare(Key(a), Key(b));
}

} // namespace tamb::NameOrder
