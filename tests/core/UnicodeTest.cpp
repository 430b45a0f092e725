/*
 * Checks the UTF-8 and category helpers in Unicode. decodeUtf8 turns bytes into code points and
 * puts one replacement character in place of each maximal broken run. isValidUtf8 and repairUtf8
 * judge and mend byte strings, and encodeUtf8 turns code points back into bytes. The predicates
 * classify single code points. Each table case runs on its own and carries its name into any
 * failure message.
 */
#include "core/Unicode.h"

#include <gtest/gtest.h>

using namespace tamb;

TEST(Unicode, DecodeRepairsMaximalSubparts)
{
    const char32_t R = Unicode::replacementCharacter;
    // A sequence whose prefix is still valid but cut short, such as E2 82 before "a", collapses to
    // one replacement character. Bytes that no valid sequence can take at that point each give
    // their own, so an overlong lead, a surrogate or a past-U+10FFFF second byte, F5 and FF give
    // one each. In the lead-then-lead case, E2 fails alone and the following C3 A9 still decodes
    // to U+00E9.
    const struct {
        const char *name;
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"ascii", "ab", U"ab"},
        {"all lengths", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
        {"NUL kept", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
        {"stray continuation",
         "a\x80"
         "b",
         {U'a', R, U'b'}},
        {"two stray continuations", "\x80\xBF", {R, R}},
        {"truncated three-byte at end", "a\xE2\x82", {U'a', R}},
        {"truncated three-byte before ascii",
         "\xE2\x82"
         "a",
         {R, U'a'}},
        {"truncated four-byte",
         "\xF0\x9F\x98"
         "x",
         {R, U'x'}},
        {"overlong two-byte", "\xC0\xAF", {R, R}},
        {"overlong three-byte", "\xE0\x80\xAF", {R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"F5 and FF", "\xF5\xFF", {R, R}},
        {"lead followed by lead", "\xE2\xC3\xA9", {R, U'\u00E9'}},
        {"highest scalar", "\xF4\x8F\xBF\xBF", {U'\U0010FFFF'}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Unicode::decodeUtf8(c.bytes), c.expected) << c.name;
}

TEST(Unicode, RepairKeepsValidTextAndMarksBrokenBytes)
{
    EXPECT_TRUE(Unicode::isValidUtf8("caf\xC3\xA9 \xEF\xBF\xBD"));
    EXPECT_FALSE(Unicode::isValidUtf8("caf\xC3"));
    EXPECT_EQ(Unicode::repairUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(Unicode::repairUtf8("caf\xC3 x"), "caf\xEF\xBF\xBD x");
    EXPECT_EQ(Unicode::encodeUtf8(U"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(Unicode, GeneralCategories)
{
    // Control covers C0, DEL and C1, so tab and line feed count as controls, while no-break space,
    // soft hyphen and the line separator do not.
    for (uint32_t c : {0x00, 0x09, 0x0A, 0x1B, 0x1F, 0x7F, 0x85, 0x9F})
        EXPECT_TRUE(Unicode::isControl(c)) << std::hex << c;
    for (uint32_t c : {0x20, 0xA0, 0xAD, 0x2028})
        EXPECT_FALSE(Unicode::isControl(c)) << std::hex << c;

    for (uint32_t c : {0xAD, 0x600, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x202A, 0x202E, 0x2066, 0x2069, 0xFEFF,
                       0xFFFB, 0x1343F, 0xE0001, 0xE007F})
        EXPECT_TRUE(Unicode::isFormat(c)) << std::hex << c;
    for (uint32_t c : {0x20, 0x0A, 0x0300, 0x200A, 0x2028, 0x2029, 0x2065, 0xFE0F, 0xE000, 0xE0080})
        EXPECT_FALSE(Unicode::isFormat(c)) << std::hex << c;

    for (uint32_t c : {0x20, 0xA0, 0x1680, 0x2000, 0x200A, 0x202F, 0x205F, 0x3000})
        EXPECT_TRUE(Unicode::isSpaceSeparator(c)) << std::hex << c;
    for (uint32_t c : {0x09, 0x0A, 0x200B, 0x2028, 0xFEFF})
        EXPECT_FALSE(Unicode::isSpaceSeparator(c)) << std::hex << c;

    for (uint32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x2028, 0x2029, 0x3000})
        EXPECT_TRUE(Unicode::isWhiteSpace(c)) << std::hex << c;
    for (uint32_t c : {0x08, 0x200B, 0xFEFF, 0x0E})
        EXPECT_FALSE(Unicode::isWhiteSpace(c)) << std::hex << c;
}
