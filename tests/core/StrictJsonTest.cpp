/*
 * Tests the tree accessors of StrictJson. parse rejects non-JSON and numbers outside double range.
 * Optional accessors treat null and missing members as absent, while required ones throw. The
 * integer accessors accept only whole values within their type's range, and a member of the wrong
 * JSON type throws sj::Error.
 */
#include "core/StrictJson.h"

#include <gtest/gtest.h>

using namespace tamb;
namespace sj = tamb::StrictJson;

TEST(StrictJson, RejectsNonJsonAndNonFiniteNumbers)
{
    for (const char *bad : {"", "{", "nope", "{\"a\": 1e400}", "[1, -1e999]"})
        EXPECT_THROW(sj::parse(bad), sj::Error) << bad;
    // 1.5e300 is finite, so a large number within double range still parses.
    EXPECT_NO_THROW(sj::parse("{\"a\": 1.5e300}"));
}

TEST(StrictJson, OptionalMembersTreatNullAsAbsent)
{
    const auto doc = sj::parse(R"({"s": null, "n": null, "o": null})");
    EXPECT_EQ(sj::optionalString(doc, "s"), std::nullopt);
    EXPECT_EQ(sj::optionalNumber(doc, "n"), std::nullopt);
    EXPECT_EQ(sj::optionalObject(doc, "o"), nullptr);
    EXPECT_EQ(sj::optionalInt32(doc, "missing"), std::nullopt);
    EXPECT_THROW(sj::requiredString(doc, "s"), sj::Error);
    EXPECT_THROW(sj::requiredInt32(doc, "missing"), sj::Error);
}

TEST(StrictJson, IntegerRanges)
{
    // 40.0 passes both integer checks because its value is whole. 9223372036854775808 is one past
    // int64's maximum, and 9.3e18 is whole but too large for either type. A quoted number and a
    // boolean fail as wrong types.
    const struct {
        const char *json;
        bool int32Ok;
        bool int64Ok;
    } cases[] = {
        {"40", true, true},
        {"40.0", true, true},
        {"40.5", false, false},
        {"-2147483648", true, true},
        {"2147483648", false, true},
        {"9223372036854775807", false, true},
        {"9223372036854775808", false, false},
        {"18446744073709551615", false, false},
        {"9.3e18", false, false},
        {"\"7\"", false, false},
        {"true", false, false},
    };
    for (const auto &c : cases) {
        const auto doc = sj::parse(std::string("{\"v\": ") + c.json + "}");
        if (c.int32Ok)
            EXPECT_NO_THROW(sj::optionalInt32(doc, "v")) << c.json;
        else
            EXPECT_THROW(sj::optionalInt32(doc, "v"), sj::Error) << c.json;
        if (c.int64Ok)
            EXPECT_NO_THROW(sj::optionalInt64(doc, "v")) << c.json;
        else
            EXPECT_THROW(sj::optionalInt64(doc, "v"), sj::Error) << c.json;
    }
}

TEST(StrictJson, WrongTypesThrow)
{
    // Each member holds a JSON type other than the one asked for. For example, 0 is not taken as a
    // boolean, and an empty array is not taken as an object.
    const auto doc = sj::parse(R"({"s": 1, "n": "1", "b": 0, "o": [], "a": {}})");
    EXPECT_THROW(sj::optionalString(doc, "s"), sj::Error);
    EXPECT_THROW(sj::optionalNumber(doc, "n"), sj::Error);
    EXPECT_THROW(sj::optionalBool(doc, "b"), sj::Error);
    EXPECT_THROW(sj::optionalObject(doc, "o"), sj::Error);
    EXPECT_THROW(sj::optionalArray(doc, "a"), sj::Error);
    EXPECT_THROW(sj::requireObject(sj::parse("[]"), "document"), sj::Error);
}
