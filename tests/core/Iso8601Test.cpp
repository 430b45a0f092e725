/*
 * Checks two date helpers that work in seconds and days counted from 1970-01-01 UTC. daysFromCivil
 * turns a calendar date into a signed day count. parseDateTime turns a complete date-time text
 * into a Date only when every field is in range and the fraction of seconds is present or absent
 * as the FractionalSeconds argument asks.
 */
#include "core/Iso8601.h"

#include <gtest/gtest.h>

using namespace tamb;
using Iso8601::FractionalSeconds;

TEST(Iso8601, DaysFromCivil)
{
    // Leap days are counted, so 2000-02-29 is day 11016 and 2000-03-01 is 11017. Dates before the
    // epoch go negative, so 1969-12-31 is -1.
    const struct {
        int64_t year;
        int month, day;
        int64_t days;
    } cases[] = {
        {1970, 1, 1, 0},       {1969, 12, 31, -1},  {2000, 2, 29, 11016},  {2000, 3, 1, 11017},
        {1600, 3, 1, -135080}, {2100, 3, 1, 47541}, {2024, 12, 31, 20088}, {1900, 3, 1, -25508},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Iso8601::daysFromCivil(c.year, c.month, c.day), c.days) << c.year << "-" << c.month << "-" << c.day;
}

TEST(Iso8601, FractionIsEitherRequiredOrForbidden)
{
    // Worked offset: 09:15:27+01 is 08:15:27Z, so 1740820527 - 3600 = 1740816927, and -00:00 reads
    // like Z. The parser turns down a lowercase z or t, an offset hour of 24, an offset minute of
    // 60 or one digit, a second of 60, April 31, 1900-02-29 (no leap day), a two-digit year and a
    // one-digit month.
    const struct {
        const char *text;
        FractionalSeconds fraction;
        std::optional<Date> expected;
    } cases[] = {
        {"2025-03-01T09:15:27.250Z", FractionalSeconds::required, Date(1740820527.25)},
        {"2025-03-01T09:15:27.250Z", FractionalSeconds::forbidden, std::nullopt},
        {"2025-03-01T09:15:27Z", FractionalSeconds::required, std::nullopt},
        {"2025-03-01T09:15:27Z", FractionalSeconds::forbidden, Date(1740820527)},
        {"2025-03-01T09:15:27.000000001Z", FractionalSeconds::required, Date(1740820527.000000001)},
        {"2025-03-01T09:15:27+01", FractionalSeconds::forbidden, Date(1740816927)},
        {"2025-03-01T09:15:27-00:00", FractionalSeconds::forbidden, Date(1740820527)},
        {"2025-03-01T09:15:27z", FractionalSeconds::forbidden, std::nullopt},
        {"2025-03-01T09:15:27+24:00", FractionalSeconds::forbidden, std::nullopt},
        {"2025-03-01T09:15:27+01:60", FractionalSeconds::forbidden, std::nullopt},
        {"2025-03-01T09:15:27+01:0", FractionalSeconds::forbidden, std::nullopt},
        {"2025-03-01T09:15:60Z", FractionalSeconds::forbidden, std::nullopt},
        {"2025-04-31T00:00:00Z", FractionalSeconds::forbidden, std::nullopt},
        {"2000-02-29T00:00:00Z", FractionalSeconds::forbidden, Date(951782400)},
        {"1900-02-29T00:00:00Z", FractionalSeconds::forbidden, std::nullopt},
        {"25-03-01T09:15:27Z", FractionalSeconds::forbidden, std::nullopt},
        {"2025-3-01T09:15:27Z", FractionalSeconds::forbidden, std::nullopt},
        {"2025-03-01t09:15:27Z", FractionalSeconds::forbidden, std::nullopt},
        {"\xEF\xBC\x92"
         "025-03-01T09:15:27Z",
         FractionalSeconds::forbidden, std::nullopt},
    };
    // std::nullopt on both sides means the text was correctly turned down; the text is streamed so
    // a failure names its case.
    for (const auto &c : cases)
        EXPECT_EQ(Iso8601::parseDateTime(c.text, c.fraction), c.expected) << c.text;
}
