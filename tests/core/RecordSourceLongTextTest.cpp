#include "core/RecordSource.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamb;

// Ids of any length, plain or with escapes, around the lengths where the text is built differently.
TEST(RecordSource, TextOfLongIds)
{
    for (const size_t length : {0u, 1u, 60u, 86u, 87u, 88u, 89u, 130u, 200u, 5000u}) {
        const std::string plain(length, 'b');
        const std::string other(length / 2, 'r');
        EXPECT_EQ(RecordSource::vek(plain, other).text(),
                  "vek(blockID: \"" + plain + "\", recordID: \"" + other + "\")")
            << length;
        EXPECT_EQ(RecordSource::vek(other, plain + "\"").text(),
                  "vek(blockID: \"" + other + "\", recordID: \"" + plain + "\\\"\")")
            << length;
    }
}
