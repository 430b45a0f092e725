#include "core/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using tamb::NameOrder::ascending;
using tamb::NameOrder::compare;

namespace {

// Names that stress every rule: case, width, accents, ligatures, digit runs of any length and with
// leading zeros, punctuation, other scripts and bytes that are not UTF-8.
// clang-format off
const std::vector<std::string> names = {
    "alpha", "Alpha", "ALPHA", "beta", "Beta", "job 9", "job 10", "job 09", "job 009", "job9",
    "job 1a", "job 1b", "job 01a", "job", "Job", "", " ", "-x", "x-", "1", "01", "10", "2",
    "agent 2", "agent 10", "\xEF\xBD\x81lpha" /* full-width a */, "\xEF\xBC\xA1LPHA" /* full-width A */,
    "\xEF\xBC\x91\xEF\xBC\x90" /* full-width 10 */, "\xC3\xA9mile" /* émile */,
    "\xC3\x89mile" /* Émile */, "emile", "Emile", "\xC3\x9F" /* ß */, "ss", "SS", "\xC3\xA6on" /* æon */,
    "aeon", "\xC5\x81\xC3\xB3\x64\xC5\xBA" /* Łódź */, "lodz", "\xD0\x90" /* Cyrillic А */,
    "\xD0\xB0" /* Cyrillic а */, "\xCE\xA9" /* Ω */, "\xCF\x89" /* ω */, "\xE6\x97\xA5\xE6\x9C\xAC",
    "99999999999999999999999999999999999999", "100000000000000000000000000000000000000",
    "99999999999999999999999999999999999998", "\xFF", "\xC3", "a\xFF", "\xE0\x80\x80" /* overlong */,
    "\xED\xA0\x80" /* surrogate */, "z", "Z", "zz",
};
// clang-format on

} // namespace

TEST(NameOrder, IsAStrictWeakOrderOnATableOfNames)
{
    for (const auto &a : names) {
        EXPECT_FALSE(ascending(a, a)) << "irreflexive: " << a;
        for (const auto &b : names) {
            EXPECT_EQ(compare(a, b), -compare(b, a)) << a << " | " << b;
            if (a != b) {
                EXPECT_NE(compare(a, b), 0) << "distinct names never tie: " << a << " | " << b;
            }
            for (const auto &c : names) {
                if (ascending(a, b) && ascending(b, c)) {
                    EXPECT_TRUE(ascending(a, c)) << "transitive: " << a << " < " << b << " < " << c;
                }
                // Incomparability is transitive too.
                if (compare(a, b) == 0 && compare(b, c) == 0) {
                    EXPECT_EQ(compare(a, c), 0) << a << " ~ " << b << " ~ " << c;
                }
            }
        }
    }
}

TEST(NameOrder, OrdersLikeAFileManager)
{
    const struct {
        const char *before;
        const char *after;
    } cases[] = {
        {"alpha", "Beta"},
        {"Alpha", "beta"},
        {"job 9", "job 10"},
        {"agent 2", "agent 10"},
        {"job 2", "job 10a"},
        {"job 1b", "job 2a"},
        {"v1.9", "v1.10"},
        {"99999999999999999999999999999999999999", "100000000000000000000000000000000000000"},
        {"99999999999999999999999999999999999998", "99999999999999999999999999999999999999"},
        {"job", "job 1"},
        {"", "a"},
        {" x", "1"},
        {"9", "a"},
        {"z", "\xCE\xB1" /* α */},
        {"emile", "\xC3\xA9mile"},
        {"\xC3\xA9mile", "f"},
        {"Emile", "\xC3\xA9mile"},
        {"lodz", "\xC5\x81\xC3\xB3\x64\xC5\xBA"},
        {"\xC5\x81\xC3\xB3\x64\xC5\xBA", "lodza"},
        {"ss", "\xC3\x9F"},
        {"\xC3\x9F", "st"},
        {"aeon", "\xC3\xA6on"},
        {"\xC3\xA6on", "af"},
        // Names that differ only in case or width still get a fixed order: lower, upper, wide.
        {"alpha", "Alpha"},
        {"Alpha", "ALPHA"},
        {"alpha", "\xEF\xBD\x81lpha"},
        {"\xEF\xBD\x81lpha", "b"},
        {"\xD0\xB0", "\xD0\x90"},
        {"\xD0\x90", "\xD0\xB1"},
        {"\xCF\x89", "\xCE\xA9"},
        // Equal numbers with more leading zeros come after, but before the next number.
        {"job 9", "job 09"},
        {"job 09", "job 009"},
        {"job 009", "job 10"},
        {"\xEF\xBC\x99", "10"}, // full-width 9
        {"10", "\xEF\xBC\x91\xEF\xBC\x90"},
        {"\xEF\xBC\x91\xEF\xBC\x90", "11"},
        {"z", "\xFF"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(ascending(c.before, c.after)) << c.before << " before " << c.after;
        EXPECT_FALSE(ascending(c.after, c.before)) << c.before << " before " << c.after;
    }
}

TEST(NameOrder, SortingIsIndependentOfInputOrder)
{
    std::vector<std::string> forward = names;
    std::vector<std::string> backward(names.rbegin(), names.rend());
    std::sort(forward.begin(), forward.end(), ascending);
    std::sort(backward.begin(), backward.end(), ascending);
    EXPECT_EQ(forward, backward);
}
