/*
 * Tests ConfigFile, which reads and writes a timeouts file of ac and battery profiles whose values
 * are in minutes, and converts it to a PolicyConfig in seconds laid over the defaults. parse
 * throws a StrictJson::Error naming the key for any wrongly typed, negative or oversize value, and
 * ignores unknown keys and nulls. Constructing from a PolicyConfig converts seconds back to
 * minutes. encoded writes indented JSON that leaves absent values out and parses back to an equal
 * file.
 */
#include "core/ConfigFile.h"
#include "core/StrictJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tamb;

namespace {

// Builds a profile with only the field selected by the member pointer set, for cases that need
// exactly one value.
ConfigFile::Profile only(std::optional<double> ConfigFile::Profile::*field, double minutes)
{
    ConfigFile::Profile profile;
    profile.*field = minutes;
    return profile;
}

// The defaults with one change applied. A lambda with no captures converts to this function
// pointer.
PolicyConfig defaultsWith(void (*change)(PolicyConfig &))
{
    PolicyConfig config = PolicyConfig::defaults();
    change(config);
    return config;
}

} // namespace

TEST(ConfigFile, ReadsMinutesOverTheDefaults)
{
    // Minutes are multiplied by 60: 45 gives 2700 s, and 1e300 gives 6e301, which is still finite.
    // An unpaired surrogate inside an unknown key's string does not fail the file.
    const struct {
        const char *name;
        const char *text;
        PolicyConfig expected;
    } cases[] = {
        {"empty object", "{}", PolicyConfig::defaults()},
        {"null profiles", R"({"ac": null, "battery": null})", PolicyConfig::defaults()},
        {"null values", R"({"ac": {"blockedMinutes": null}, "battery": {}})", PolicyConfig::defaults()},
        {"one value", R"({"ac": {"blockedMinutes": 45}})", defaultsWith([](PolicyConfig &c) { c.ac.blocked = 2700; })},
        {"fraction, whole, zero and negative zero",
         R"({"battery": {"workingCapMinutes": 0.5, "blockedMinutes": 7, "finishedMinutes": 0, "remoteMinutes": -0.0}})",
         defaultsWith([](PolicyConfig &c) {
             // Seconds in the order workingCap, blocked, then the two zeros: 0.5 minutes is 30 s,
             // 7 is 420 s, and 0 and -0.0 both give 0.
             c.battery = Timeouts{30, 420, 0, 0};
         })},
        {"unknown keys at both levels",
         R"({"ac": {"remoteMinutes": 1, "RemoteMinutes": "x", "extra": [1]}, "version": {"a": null}})",
         defaultsWith([](PolicyConfig &c) { c.ac.remote = 60; })},
        {"a note cut in the middle of an emoji", R"({"note": "fix \ud83d", "ac": {"remoteMinutes": 1}})",
         defaultsWith([](PolicyConfig &c) { c.ac.remote = 60; })},
        {"large but finite", R"({"ac": {"finishedMinutes": 1e300}})",
         defaultsWith([](PolicyConfig &c) { c.ac.finished = 6e301; })},
    };
    for (const auto &c : cases) {
        ConfigFile file;
        ASSERT_NO_THROW(file = ConfigFile::parse(c.text)) << c.name;
        EXPECT_EQ(file.policy(), c.expected) << c.name;
    }
}

TEST(ConfigFile, AnyBadValueFailsTheWholeFile)
{
    // Every case must throw with a non-empty message, even when other values in the same file are
    // good. 1e400 is beyond a double. 1e307 and -1.7e308 minutes are finite but overflow once
    // multiplied by 60.
    for (const char *bad : {
             "",
             "not json",
             "[]",
             "[{\"ac\": {}}]",
             "42",
             R"({"ac": 30})",
             R"({"battery": "fast"})",
             R"({"ac": {"blockedMinutes": "45"}, "battery": {"blockedMinutes": 5}})",
             R"({"ac": {"blockedMinutes": true}})",
             R"({"ac": {"blockedMinutes": [45]}})",
             R"({"ac": {"blockedMinutes": 1e400}})",
             // Finite minutes whose seconds overflow: the hold would never end.
             R"({"ac": {"blockedMinutes": 5}, "battery": {"workingCapMinutes": 1e307}})",
             R"({"ac": {"remoteMinutes": -1.7e308}})",
         }) {
        try {
            ConfigFile::parse(bad);
            ADD_FAILURE() << "read: " << bad;
        } catch (const std::exception &e) {
            EXPECT_STRNE(e.what(), "") << bad;
        }
    }
}

// Read in one pass, the file still names what is wrong with it, and the last of two equal keys counts
// as in a decoded tree.
TEST(ConfigFile, ErrorsNameTheBadValue)
{
    // Messages carry the offending key, or the file or profile for a non-object. 1e307 minutes is
    // too large because times 60 it passes the largest double, and even -0.01 counts as negative.
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"[]", "timeouts file: expected an object"},
        {"null", "timeouts file: expected an object"},
        {R"({"ac": 30})", "ac: expected an object"},
        {R"({"battery": {"remoteMinutes": "5"}})", "remoteMinutes: expected a number"},
        {R"({"ac": {"workingCapMinutes": 1e307}})", "workingCapMinutes: too large"},
        {R"({"battery": {"remoteMinutes": -5}})", "remoteMinutes: negative"},
        {R"({"ac": {"blockedMinutes": 30, "workingCapMinutes": -0.01}})", "workingCapMinutes: negative"},
    };
    for (const auto &c : cases) {
        try {
            ConfigFile::parse(c.text);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const StrictJson::Error &e) {
            EXPECT_STREQ(e.what(), c.error) << c.text;
        }
    }
    // With duplicate ac keys the later one wins: its 1 minute gives 60 s and the earlier bad
    // string is never reported, whereas a bad later value throws.
    EXPECT_EQ(ConfigFile::parse(R"({"ac": {"blockedMinutes": "x"}, "ac": {"blockedMinutes": 1}})").policy().ac.blocked,
              60);
    EXPECT_THROW(ConfigFile::parse(R"({"ac": {"blockedMinutes": 1}, "ac": {"blockedMinutes": "x"}})"),
                 StrictJson::Error);
}

TEST(ConfigFile, DefaultFileIsExact)
{
    // The exact text for the defaults: two-space indent, a space on each side of the colon, keys
    // in alphabetical order and no final newline. The size and newline count below pin the
    // whitespace.
    const std::string expected = "{\n"
                                 "  \"ac\" : {\n"
                                 "    \"blockedMinutes\" : 30,\n"
                                 "    \"finishedMinutes\" : 5,\n"
                                 "    \"remoteMinutes\" : 60,\n"
                                 "    \"workingCapMinutes\" : 240\n"
                                 "  },\n"
                                 "  \"battery\" : {\n"
                                 "    \"blockedMinutes\" : 10,\n"
                                 "    \"finishedMinutes\" : 2,\n"
                                 "    \"remoteMinutes\" : 20,\n"
                                 "    \"workingCapMinutes\" : 60\n"
                                 "  }\n"
                                 "}";
    const std::string text = ConfigFile::defaultsJSON();
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.size(), 258u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
    EXPECT_EQ(ConfigFile::parse(text).policy(), PolicyConfig::defaults());
}

TEST(ConfigFile, WritesPolicyInMinutes)
{
    // 90 s writes as 1.5 and 20 s as a third of a minute. Tiny and huge values still survive the
    // round trip, since the parsed text equals the file that was written.
    PolicyConfig policy = PolicyConfig::defaults();
    policy.ac.blocked = 90;
    policy.battery.finished = 20; // a third of a minute
    policy.battery.remote = 1e-5;
    policy.battery.workingCap = 1e300;
    const ConfigFile file(policy);
    EXPECT_EQ(file.ac->blockedMinutes, 1.5);
    // The untouched ac workingCap of 14400 s comes back as a whole 240.
    EXPECT_EQ(file.ac->workingCapMinutes, 240);

    const std::string text = file.encoded();
    EXPECT_NE(text.find("\"blockedMinutes\" : 1.5,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"workingCapMinutes\" : 240\n"), std::string::npos) << text;
    EXPECT_EQ(ConfigFile::parse(text), file);
}

TEST(ConfigFile, AbsentValuesAreLeftOut)
{
    // Absent profiles and values are omitted rather than written as null. An empty object still
    // holds a blank line between its braces, and each form parses back to the same file.
    const struct {
        const char *name;
        ConfigFile file;
        const char *expected;
    } cases[] = {
        {"nothing", ConfigFile(), "{\n\n}"},
        {"one profile, one value", ConfigFile(std::nullopt, only(&ConfigFile::Profile::remoteMinutes, 0.25)),
         "{\n  \"battery\" : {\n    \"remoteMinutes\" : 0.25\n  }\n}"},
        {"empty profile", ConfigFile(ConfigFile::Profile{}, std::nullopt), "{\n  \"ac\" : {\n\n  }\n}"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.file.encoded(), c.expected) << c.name;
        EXPECT_EQ(ConfigFile::parse(c.file.encoded()), c.file) << c.name;
    }
}

TEST(ConfigFile, ValueThatIsNotFiniteWritesEmptyObject)
{
    // A single infinite or NaN value makes encoded write {} for the whole file, which reads back
    // as all defaults.
    PolicyConfig policy = PolicyConfig::defaults();
    policy.battery.remote = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ConfigFile(policy).encoded(), "{}");

    const ConfigFile nan(only(&ConfigFile::Profile::blockedMinutes, std::nan("")), std::nullopt);
    EXPECT_EQ(nan.encoded(), "{}");
    EXPECT_EQ(ConfigFile::parse("{}").policy(), PolicyConfig::defaults());
}
