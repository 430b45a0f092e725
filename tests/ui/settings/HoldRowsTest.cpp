/*
 * Checks the hold rows of the settings: each row's title, the Timeouts field it edits and its
 * preset minutes, how a duration in force becomes whole minutes and a label, and how a choice
 * becomes a new PolicyConfig. wholeMinutes truncates seconds toward zero and clamps to
 * ±maxHoldMinutes. pickerOptions adds that value to the row's presets in sorted order when it is
 * not already one of them. chosenConfig returns nothing when the chosen minutes equal the whole
 * minutes in force, and otherwise a copy with that one field set to minutes × 60.
 */
#include "ui/settings/HoldRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tamb {
namespace {

// Turns minutes into the texts a picker shows, so expectations read as they appear on screen.
std::vector<std::string> labels(const std::vector<std::int64_t> &options)
{
    std::vector<std::string> out;
    for (const std::int64_t m : options)
        out.push_back(optionLabel(m).toStdString());
    return out;
}

TEST(HoldRows, FiveRowsInOrderWithTheirPresets)
{
    const std::vector<HoldRow> rows = holdRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].title, "Working");
    EXPECT_EQ(rows[1].title, "Needs you");
    EXPECT_EQ(rows[2].title, "Done or error");
    EXPECT_EQ(rows[3].title, "Idle");
    EXPECT_EQ(rows[4].title, "Remote control");
    EXPECT_EQ(rows[0].path, &Timeouts::workingCap);
    EXPECT_EQ(rows[1].path, &Timeouts::blocked);
    EXPECT_EQ(rows[2].path, &Timeouts::finished);
    // Idle has neither a field nor presets, so the defaults loop below skips it.
    EXPECT_EQ(rows[3].path, nullptr);
    EXPECT_TRUE(rows[3].choices.empty());
    EXPECT_EQ(rows[4].path, &Timeouts::remote);
    EXPECT_EQ(rows[4].detail,
              "At least this long while you're away with remote control on, so replies from your phone can land. "
              "Touching the computer ends it.");

    EXPECT_EQ(labels(rows[0].choices), (std::vector<std::string>{"30m", "1h", "2h", "4h", "8h", "12h"}));
    EXPECT_EQ(labels(rows[1].choices), (std::vector<std::string>{"5m", "10m", "15m", "30m", "1h", "2h"}));
    EXPECT_EQ(labels(rows[2].choices), (std::vector<std::string>{"1m", "2m", "5m", "10m", "15m", "30m"}));
    EXPECT_EQ(labels(rows[4].choices), (std::vector<std::string>{"10m", "20m", "30m", "1h", "2h", "4h"}));

    // Every default is one of its row's presets, so the defaults add no entry.
    const PolicyConfig &defaults = PolicyConfig::defaults();
    for (const HoldRow &row : rows) {
        if (!row.path)
            continue;
        // side->*row.path reads the row's Duration in the mains or the battery Timeouts.
        for (const Timeouts *side : {&defaults.ac, &defaults.battery})
            EXPECT_EQ(pickerOptions(wholeMinutes(side->*row.path), row.choices), row.choices) << row.title;
    }
}

// Holds the seconds in force, the whole minutes expected from them, and the labels the Working
// picker then offers.
struct PickerCase {
    const char *name;
    Duration seconds;
    std::int64_t current;
    std::vector<std::string> labels; // of the working row's picker
};

class HoldPicker : public testing::TestWithParam<PickerCase> {};

TEST_P(HoldPicker, OffersTheValueInForceInItsSortedPlace)
{
    const PickerCase &c = GetParam();
    const std::int64_t current = wholeMinutes(c.seconds);
    EXPECT_EQ(current, c.current);
    // Row 0 is Working, with presets of 30, 60, 120, 240, 480 and 720 minutes.
    const std::vector<std::int64_t> options = pickerOptions(current, holdRows()[0].choices);
    EXPECT_EQ(labels(options), c.labels);
    EXPECT_TRUE(std::is_sorted(options.begin(), options.end()));
}

constexpr std::int64_t maxMinutes = maxHoldMinutes;
constexpr std::int64_t minMinutes = -maxHoldMinutes;

// 3599.9 s truncates to 59 minutes rather than rounding to the 1h preset, and -150 s truncates to
// -2. Both 1e300 s and four times the bound clamp to maxMinutes, which is labelled ∞ and sorts
// after 12h. The lower bound keeps a minus label and sorts first.
const PickerCase pickerCases[] = {
    {"preset", 4 * 3600, 240, {"30m", "1h", "2h", "4h", "8h", "12h"}},
    {"ninetyMinutes", 90 * 60, 90, {"30m", "1h", "1h 30m", "2h", "4h", "8h", "12h"}},
    {"fractionShownAsWholeMinutes", 150, 2, {"2m", "30m", "1h", "2h", "4h", "8h", "12h"}},
    {"justUnderAPreset", 3599.9, 59, {"30m", "59m", "1h", "2h", "4h", "8h", "12h"}},
    {"zero", 0, 0, {"0m", "30m", "1h", "2h", "4h", "8h", "12h"}},
    {"negativeTruncatesTowardZero", -150, -2, {"-2m", "30m", "1h", "2h", "4h", "8h", "12h"}},
    // Past a year nobody waits for the end: until stopped.
    {"hugeClampedToWhatSecondsCanCarry", 1e300, maxMinutes, {"30m", "1h", "2h", "4h", "8h", "12h", "∞"}},
    {"hugeNegative",
     -1e300,
     minMinutes,
     {"-" + std::to_string(-minMinutes) + "m", "30m", "1h", "2h", "4h", "8h", "12h"}},
    {"justPastTheLimit", double(maxMinutes) * 60 * 4, maxMinutes, {"30m", "1h", "2h", "4h", "8h", "12h", "∞"}},
};

// Each case's name becomes the test's suffix, so the names are written as single identifiers.
INSTANTIATE_TEST_SUITE_P(Values, HoldPicker, testing::ValuesIn(pickerCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HoldRows, LongHoldsCountDaysAndShortOnesSeconds)
{
    struct Case {
        const char *name;
        Duration seconds;
        const char *label;
    };
    // From 100 hours up, a label counts days and whole hours and drops the minutes: 99,999 minutes
    // are 1,666 h 39 m, which is 69 d 10 h. Below 100 hours it shows hours and minutes. A positive
    // value under a minute shows truncated seconds, while exactly zero and negative values show
    // whole minutes.
    for (const Case &c : {
             Case{"a preset", 3600, "1h"},
             Case{"ninety minutes", 90 * 60, "1h 30m"},
             Case{"a day and ten minutes", 24 * 3600 + 600, "24h 10m"},
             Case{"a minute short of 100 hours", (100 * 60 - 1) * 60, "99h 59m"},
             Case{"100 hours", 100 * 3600, "4d 4h"},
             Case{"99,999 minutes", 99999 * 60, "69d 10h"},
             Case{"two weeks", 14 * 86400, "14d"},
             Case{"a minute short of a year", (8760.0 * 60 - 1) * 60, "364d 23h"},
             Case{"past a year", 1e9, "∞"},
             Case{"half a minute", 30, "30s"},
             Case{"59.9 seconds", 59.9, "59s"},
             Case{"half a second", 0.5, "0s"},
             Case{"nothing", 0, "0m"},
             Case{"150 seconds, as its whole minutes", 150, "2m"},
             Case{"negative", -150, "-2m"},
         }) {
        EXPECT_EQ(inForceLabel(c.seconds).toStdString(), c.label) << c.name;
    }
}

TEST(HoldRows, AChoiceSetsExactlyOneDuration)
{
    PolicyConfig inForce = PolicyConfig::defaults();
    // A fraction of a minute in another field must pass through the choice untouched.
    inForce.ac.workingCap = 150;

    // 120 minutes on battery's blocked becomes 7200 s, and no other field of inForce changes.
    const auto chosen = chosenConfig(inForce, &PolicyConfig::battery, &Timeouts::blocked, 120);
    ASSERT_TRUE(chosen);
    PolicyConfig expected = inForce;
    expected.battery.blocked = 7200;
    EXPECT_EQ(*chosen, expected);

    // A value that is not a whole number of minutes is replaced by whole minutes.
    EXPECT_EQ(chosenConfig(inForce, &PolicyConfig::ac, &Timeouts::workingCap, 30)->ac.workingCap, 1800);

    // The entry already shown writes nothing, also when it stands for a fraction (150 s shows as 2m).
    EXPECT_FALSE(chosenConfig(inForce, &PolicyConfig::battery, &Timeouts::finished, 2));
    EXPECT_FALSE(chosenConfig(inForce, &PolicyConfig::ac, &Timeouts::workingCap, 2));

    // A huge value in force: choosing its entry writes nothing; choosing a preset replaces it.
    inForce.ac.remote = 1e300;
    // 1e300 s clamps to maxMinutes, so choosing maxMinutes matches and leaves 1e300 in force.
    // Choosing 60 sets 3600 s.
    EXPECT_FALSE(chosenConfig(inForce, &PolicyConfig::ac, &Timeouts::remote, maxMinutes));
    EXPECT_EQ(chosenConfig(inForce, &PolicyConfig::ac, &Timeouts::remote, 60)->ac.remote, 3600);
}

} // namespace
} // namespace tamb
