/*
 * Checks the readers that turn command output into SleepSettings (sleep disabled, system sleep
 * minutes). PmsetOutput reads the SleepDisabled flag and the sleep minutes from pmset text. It
 * does so through tokenize, which splits the text into lines of white-space-separated tokens.
 * SleepTargetOutput reads a systemctl is-enabled answer, and both readers fit one
 * SleepSettingsReader signature.
 */
#include "core/PmsetOutput.h"
#include "FixtureText.h"
#include "core/SleepTargetOutput.h"

#include <gtest/gtest.h>

using namespace tamb;

TEST(PmsetOutput, ReadsRealOutput)
{
    // Each row names a fixture file and the settings it must yield; std::nullopt means the value
    // was not found.
    const struct {
        const char *fixture;
        SleepSettings expected;
    } cases[] = {
        // The sleep line carries a parenthesised note; "Sleep On Power Button" must not match.
        {"pmset/sleep-disabled.txt", {true, 0}},
        // Only displaysleep and disksleep differ from the key by a prefix.
        {"pmset/on-battery.txt", {false, 1}},
        // SleepDisabled alone on its line is passed over; no plain sleep line at all.
        {"pmset/no-system-sleep-line.txt", {std::nullopt, std::nullopt}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PmsetOutput::settings(fixtureText(c.fixture)), c.expected) << c.fixture;
}

// The key must be the first token, spelled with exact case and without prefixes. Only the value
// "1" reads true, and any other value reads false. A key line without a value is skipped, and the
// first line that has a value decides, so "0" then "1" gives false. White space beyond ASCII also
// separates tokens.
TEST(PmsetOutput, SleepDisabledLine)
{
    const struct {
        const char *text;
        std::optional<bool> expected;
    } cases[] = {
        {"", std::nullopt},
        {"   SleepDisabled\t1", true},
        {"SleepDisabled 1\r\n", true},
        {"SleepDisabled\n", std::nullopt},
        {"SleepDisabled\nSleepDisabled 1\nSleepDisabled 0", true},
        {"SleepDisabled 0\nSleepDisabled 1", false},
        {"SleepDisabled 2", false},
        {"SleepDisabled 1.0", false},
        {"SleepDisabled 01", false},
        {"sleepdisabled 1", std::nullopt},
        {"\xC2\xA0SleepDisabled\xE2\x80\x83"
         "1",
         true},
        {"SleepDisabled\xC2\xA0"
         "1",
         true},
        {"XSleepDisabled 1", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PmsetOutput::sleepDisabled(c.text), c.expected) << c.text;
}

// The value must be a decimal integer with at most one sign, no unit or fraction, and must fit
// int64. Thus 9223372036854775807 reads while one more does not. The first "sleep" line that has a
// value decides, even when that value fails to read, and displaysleep, disksleep or "Sleep" never
// match.
TEST(PmsetOutput, SystemSleepMinutes)
{
    const struct {
        const char *text;
        std::optional<int64_t> expected;
    } cases[] = {
        {"", std::nullopt},
        {" sleep 0 (sleep prevented by powerd)", 0},
        {"sleep 10", 10},
        {"sleep +10", 10},
        {"sleep -3", -3},
        {"sleep never", std::nullopt},
        {"sleep 10m", std::nullopt},
        {"sleep 1.5", std::nullopt},
        {"sleep +", std::nullopt},
        {"sleep -", std::nullopt},
        {"sleep +-5", std::nullopt},
        {"sleep -+5", std::nullopt},
        {"sleep 9223372036854775807", INT64_MAX},
        {"sleep 9223372036854775808", std::nullopt},
        {"sleep -9223372036854775808", INT64_MIN},
        {" displaysleep 10\n disksleep 10", std::nullopt},
        {"Sleep 10", std::nullopt},
        {"sleep\nsleep 5\nsleep 7", 5},
        // The first line with a value counts even when that value does not read.
        {"sleep never\nsleep 5", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PmsetOutput::systemSleepMinutes(c.text), c.expected) << c.text;
}

TEST(PmsetOutput, TokenizeSplitsAtLineFeedsAndUnicodeWhiteSpace)
{
    using Lines = std::vector<std::vector<std::string>>;
    // Empty text and text of blank lines both yield no lines at all, because blank lines are
    // dropped.
    EXPECT_EQ(PmsetOutput::tokenize(""), Lines{});
    EXPECT_EQ(PmsetOutput::tokenize("\n \n\t\n"), Lines{});
    // A carriage return and a vertical tab count as white space, not as tokens.
    EXPECT_EQ(PmsetOutput::tokenize(" a\tb \r\n\nc\xE3\x80\x80"
                                    "d\x0B"
                                    "e"),
              (Lines{{"a", "b"}, {"c", "d", "e"}}));
    // A broken byte becomes U+FFFD instead of vanishing or splitting the token.
    EXPECT_EQ(PmsetOutput::tokenize("a\xFF"
                                    "b"),
              (Lines{{"a\xEF\xBF\xBD"
                      "b"}}));
}

TEST(SleepTargetOutput, ReadsSystemctlIsEnabled)
{
    // Only masked and masked-runtime, trimmed and in exact case, read as sleep disabled; any other
    // word reads false. Text with no word gives std::nullopt, and the minutes are never read.
    const struct {
        std::string text;
        SleepSettings expected;
    } cases[] = {
        {fixtureText("systemctl/is-enabled-masked-runtime.txt"), {true, std::nullopt}},
        {fixtureText("systemctl/is-enabled-static.txt"), {false, std::nullopt}},
        {"masked\n", {true, std::nullopt}},
        {"  masked-runtime  \n", {true, std::nullopt}},
        {"enabled\n", {false, std::nullopt}},
        {"Masked\n", {false, std::nullopt}},
        {"masked-runtimex\n", {false, std::nullopt}},
        {"", {std::nullopt, std::nullopt}},
        {"\n\n", {std::nullopt, std::nullopt}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SleepTargetOutput::settings(c.text), c.expected) << c.text;
}

TEST(SleepSettings, BothReadersShareOneShape)
{
    // Both readers sit in one array of SleepSettingsReader, so a caller can take either one
    // without knowing its source.
    const SleepSettingsReader readers[] = {PmsetOutput::settings, SleepTargetOutput::settings};
    EXPECT_EQ(readers[0]("SleepDisabled 1\nsleep 0").sleepDisabled, true);
    EXPECT_EQ(readers[1]("masked-runtime").sleepDisabled, true);
}
