#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-8 and the few Unicode character properties tamb needs, from tables this code owns, so that
// nothing depends on the C library's locale.
namespace tamb::Unicode {

inline constexpr char32_t replacementCharacter = 0xFFFD;
inline constexpr char32_t zeroWidthJoiner = 0x200D;

// The halves of a UTF-16 surrogate pair, which are no scalars of their own.
constexpr bool isHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool isLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The scalar that starts bytes (which must not be empty) and how many bytes it takes. An ill-formed
// start reads as U+FFFD over its maximal ill-formed subpart, with wellFormed false.
struct Decoded {
    char32_t scalar;
    size_t length;
    bool wellFormed;
};
Decoded decodeFirst(std::string_view bytes);

// Decodes UTF-8, replacing each maximal ill-formed subpart (a stray continuation byte, a truncated
// sequence, an overlong form, a surrogate, a value past U+10FFFF) with one U+FFFD.
std::u32string decodeUtf8(std::string_view bytes);

void appendUtf8(std::string &out, char32_t scalar);
std::string encodeUtf8(std::u32string_view scalars);

// The bytes unchanged when they are well-formed UTF-8; otherwise decoded with repair and encoded.
std::string repairUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// General category Control (Cc).
bool isControl(char32_t scalar);
// General category Format (Cf).
bool isFormat(char32_t scalar);
// General category Space_Separator (Zs).
bool isSpaceSeparator(char32_t scalar);
// The White_Space property: tab to carriage return, the next-line control, the space separators
// and the line and paragraph separators.
bool isWhiteSpace(char32_t scalar);

// A C1 control (U+0080 to U+009F) or the line or paragraph separator (U+2028, U+2029) in UTF-8 at
// `at`: the characters a line-based text must escape beyond the ASCII controls. Their code point and
// length in bytes; none for anything else.
struct EncodedScalar {
    char32_t scalar;
    size_t length;
};
std::optional<EncodedScalar> wideControlAt(std::string_view bytes, size_t at);

} // namespace tamb::Unicode
