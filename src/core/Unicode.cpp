/*
 * Decodes and encodes UTF-8 and classifies code points. decodeFirst reads and checks one sequence;
 * the private decode loop walks a byte string through it, and decodeUtf8, isValidUtf8 and
 * repairUtf8 are all built on that loop, so ill-formed input becomes one U+FFFD per maximal
 * ill-formed subpart everywhere. appendUtf8 and encodeUtf8 go the other way and write surrogates
 * and values past U+10FFFF as the replacement character. The class tests look scalars up in sorted
 * range tables.
 */
#include "Unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace tamb::Unicode {

namespace {

// An inclusive span of scalars; each table lists them sorted by first and not overlapping, which
// inRanges relies on.
struct Range {
    char32_t first;
    char32_t last;
};

// Unicode 15.1 character database.
constexpr Range formatRanges[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

constexpr Range spaceSeparatorRanges[] = {
    {0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

template<size_t N>
bool inRanges(const Range (&ranges)[N], char32_t scalar)
{
    // Only the range just before the first one that starts past the scalar can hold it: 0x2005
    // stops at {0x202F, 0x202F}, and the range before, {0x2000, 0x200A}, contains it.
    const Range *it = std::upper_bound(std::begin(ranges), std::end(ranges), scalar,
                                       [](char32_t s, const Range &r) { return s < r.first; });
    return it != std::begin(ranges) && scalar <= std::prev(it)->last;
}

bool isContinuation(unsigned char byte)
{
    // Continuation bytes have the form 10xxxxxx.
    return (byte & 0xC0) == 0x80;
}

// Calls emit with every scalar, one U+FFFD per maximal ill-formed subpart; true when nothing needed
// repair.
template<class Emit>
bool decode(std::string_view bytes, Emit &&emit)
{
    bool wellFormed = true;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            emit(static_cast<char32_t>(lead));
            ++i;
            continue;
        }
        // decodeFirst returns a length of at least 1, so the loop always advances.
        const Decoded d = decodeFirst(bytes.substr(i));
        emit(d.scalar);
        wellFormed = wellFormed && d.wellFormed;
        i += d.length;
    }
    return wellFormed;
}

} // namespace

Decoded decodeFirst(std::string_view bytes)
{
    // The caller must pass at least one byte.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80)
        return {lead, 1, true};
    int length = 0;
    char32_t scalar = 0;
    // The allowed range of the second byte narrows for E0, ED, F0 and F4 so that overlong forms,
    // surrogates and values past U+10FFFF are caught at the earliest byte.
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    } else {
        // Stray continuation bytes, C0, C1 and F5 to FF start no sequence: one byte becomes one
        // replacement.
        return {replacementCharacter, 1, false};
    }
    for (int k = 1; k < length; ++k) {
        if (static_cast<size_t>(k) >= bytes.size())
            return {replacementCharacter, static_cast<size_t>(k), false};
        const auto byte = static_cast<unsigned char>(bytes[k]);
        const bool allowed = k == 1 ? (byte >= lo && byte <= hi) : isContinuation(byte);
        // The length counts only the bytes accepted so far; the rejected byte starts the next
        // sequence, so E2 82 41 gives a replacement of length 2 and then 'A'.
        if (!allowed)
            return {replacementCharacter, static_cast<size_t>(k), false};
        // Six payload bits per continuation byte: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        scalar = (scalar << 6) | (byte & 0x3F);
    }
    return {scalar, static_cast<size_t>(length), true};
}

std::u32string decodeUtf8(std::string_view bytes)
{
    // Never more scalars than bytes: filled in place and cut to length, with no check per scalar.
    std::u32string out(bytes.size(), U'\0');
    size_t length = 0;
    decode(bytes, [&](char32_t c) { out[length++] = c; });
    // Each replacement covers at least one byte, so the count never exceeds the size filled in
    // above.
    out.resize(length);
    return out;
}

void appendUtf8(std::string &out, char32_t c)
{
    // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them keeps the output
    // well-formed.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = replacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encodeUtf8(std::u32string_view scalars)
{
    std::string out;
    // One byte per scalar is the least the output can take.
    out.reserve(scalars.size());
    for (char32_t c : scalars)
        appendUtf8(out, c);
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    // Eight bytes at a time while they are ASCII, which most text is.
    size_t i = 0;
    while (i + 8 <= bytes.size()) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        // A word with any high bit set goes whole to the full decode, so a sequence that starts
        // inside it is still checked from its lead byte.
        if (word & 0x8080808080808080u)
            break;
        i += 8;
    }
    return decode(bytes.substr(i), [](char32_t) {});
}

std::string repairUtf8(std::string_view bytes)
{
    // Valid text is copied as it is, without a decode and re-encode.
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return encodeUtf8(decodeUtf8(bytes));
}

bool isControl(char32_t c)
{
    // The C0 controls, DEL and the C1 controls.
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool isFormat(char32_t c)
{
    return inRanges(formatRanges, c);
}

bool isSpaceSeparator(char32_t c)
{
    return inRanges(spaceSeparatorRanges, c);
}

bool isWhiteSpace(char32_t c)
{
    // Tab through carriage return, U+0085, the line and paragraph separators, and every space
    // separator.
    return (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029 || isSpaceSeparator(c);
}

std::optional<EncodedScalar> wideControlAt(std::string_view bytes, size_t at)
{
    // Bytes past the end read as 0, which no test below accepts, so a cut sequence yields none.
    const auto byte = [bytes](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    // C2 80 to C2 9F encode U+0080 to U+009F, so the scalar equals the second byte: C2 85 gives
    // U+0085 of length 2.
    if (byte(at) == 0xc2 && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9f)
        return EncodedScalar{byte(at + 1), 2};
    if (byte(at) == 0xe2 && byte(at + 1) == 0x80 && (byte(at + 2) == 0xa8 || byte(at + 2) == 0xa9))
        return EncodedScalar{byte(at + 2) == 0xa8 ? U'\u2028' : U'\u2029', 3};
    return std::nullopt;
}

} // namespace tamb::Unicode
