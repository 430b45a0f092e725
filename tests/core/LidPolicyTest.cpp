/*
 * Checks how LidPolicy turns a policy Decision and a LidContext into an armed or disarmed
 * LidVerdict. The LidContext holds the switch, mains or battery, the charge percent and the
 * thermal level, and rules are tried in a fixed order so the first that matches decides. Also
 * covers when sleep should follow a disarm, the text, equality and hashing of LidVerdict, and the
 * raw values, order and text of ThermalLevel.
 */
#include "core/LidPolicy.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace tamb;
using Reason = LidVerdict::Reason;

namespace {

// A fixed clock, so every hold deadline below is a plain offset from it.
const Date now(1'750'000'000);

RecordVerdict verdict(bool isRemote, std::optional<Date> holdUntil)
{
    // Only the source, the working state and the since time are set; every other optional field is
    // left empty.
    StatusRecord record(RecordSource::vek("B", ""), ProgramState::working, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, now, std::nullopt);
    // A holdUntil of std::nullopt stands for a verdict whose hold has run out; isRemote is what
    // the battery rules look at.
    return {record, holdUntil, isRemote, "test"};
}

Decision holding(std::vector<RecordVerdict> verdicts)
{
    // Marks the Decision as holding until now + 600 whatever the verdicts say, so the verdict list
    // can be varied on its own.
    return {std::move(verdicts), true, now + 600};
}

const RecordVerdict remoteHolding = verdict(true, now + 600);
const RecordVerdict localHolding = verdict(false, now + 600);
// Remote but already expired: on battery it must not count as a remote holder.
const RecordVerdict remoteExpired = verdict(true, std::nullopt);

} // namespace

// The cases trace the rule order. Switched off wins over everything, then nothing holding, then
// too warm (serious or critical). On mains the verdict arms at any charge. On battery a charge
// under 25 % disarms, while exactly 25 % or an unreadable charge passes. The last battery rule
// needs a remote verdict that still holds.
TEST(LidPolicy, FirstMatchingRuleDecides)
{
    const struct {
        const char *name;
        Decision decision;
        // The braces give, in order: switched on, on mains, charge percent, thermal level.
        LidContext context;
        LidVerdict expected;
    } cases[] = {
        {"switched off beats holding on mains",
         holding({localHolding}),
         {false, true, 100, ThermalLevel::nominal},
         LidVerdict::disarmed(Reason::off)},
        {"switched off beats too warm",
         Decision{},
         {false, true, 5, ThermalLevel::critical},
         LidVerdict::disarmed(Reason::off)},
        {"nothing holds",
         Decision{{remoteExpired}, false, std::nullopt},
         {true, true, 100, ThermalLevel::nominal},
         LidVerdict::disarmed(Reason::nothingToHold)},
        {"serious on mains",
         holding({localHolding}),
         {true, true, 100, ThermalLevel::serious},
         LidVerdict::disarmed(Reason::tooWarm)},
        {"critical on battery",
         holding({remoteHolding}),
         {true, false, 10, ThermalLevel::critical},
         LidVerdict::disarmed(Reason::tooWarm)},
        {"fair on mains arms", holding({localHolding}), {true, true, 100, ThermalLevel::fair}, LidVerdict::armed()},
        {"mains ignores a low charge",
         holding({localHolding}),
         {true, true, 3, ThermalLevel::nominal},
         LidVerdict::armed()},
        {"battery at 24 %",
         holding({remoteHolding}),
         {true, false, 24, ThermalLevel::nominal},
         LidVerdict::disarmed(Reason::lowBattery)},
        {"battery at exactly 25 %",
         holding({remoteHolding}),
         {true, false, 25, ThermalLevel::nominal},
         LidVerdict::armed()},
        {"battery charge unreadable",
         holding({remoteHolding}),
         {true, false, std::nullopt, ThermalLevel::fair},
         LidVerdict::armed()},
        {"remote verdict expired, local one holds",
         holding({remoteExpired, localHolding}),
         {true, false, 80, ThermalLevel::nominal},
         LidVerdict::disarmed(Reason::batteryNotRemote)},
        {"remote holder found after others",
         holding({localHolding, remoteExpired, remoteHolding}),
         {true, false, 80, ThermalLevel::nominal},
         LidVerdict::armed()},
        {"holding without verdicts on battery",
         holding({}),
         {true, false, 80, ThermalLevel::nominal},
         LidVerdict::disarmed(Reason::batteryNotRemote)},
    };
    // The case name is streamed so a failure shows which rule misfired.
    for (const auto &c : cases)
        EXPECT_EQ(LidPolicy::evaluate(c.decision, c.context), c.expected) << c.name;
}

TEST(LidPolicy, SleepsAfterDisarmOnlyWhenAClosedLidWouldSleep)
{
    // All eight mixes of the three flags are tried. For example bits = 3 (lid closed, causes
    // sleep, no external display) expects true, and bits = 7 expects false.
    for (int bits = 0; bits < 8; ++bits) {
        const bool lidClosed = bits & 1, causesSleep = bits & 2, external = bits & 4;
        EXPECT_EQ(LidPolicy::shouldSleepAfterDisarm(lidClosed, causesSleep, external),
                  lidClosed && causesSleep && !external)
            << bits;
    }
}

TEST(LidVerdict, TextFormsAndEquality)
{
    EXPECT_EQ(LidVerdict::armed().text(), "armed");
    // A disarmed verdict's text carries the reason's fully qualified name in parentheses.
    EXPECT_EQ(LidVerdict::disarmed(Reason::off).text(), "disarmed(TambCore.LidVerdict.Reason.off)");
    EXPECT_EQ(LidVerdict::disarmed(Reason::nothingToHold).text(), "disarmed(TambCore.LidVerdict.Reason.nothingToHold)");
    EXPECT_EQ(LidVerdict::disarmed(Reason::tooWarm).text(), "disarmed(TambCore.LidVerdict.Reason.tooWarm)");
    EXPECT_EQ(LidVerdict::disarmed(Reason::lowBattery).text(), "disarmed(TambCore.LidVerdict.Reason.lowBattery)");
    EXPECT_EQ(LidVerdict::disarmed(Reason::batteryNotRemote).text(),
              "disarmed(TambCore.LidVerdict.Reason.batteryNotRemote)");

    EXPECT_TRUE(LidVerdict::armed().isArmed());
    EXPECT_FALSE(LidVerdict::disarmed(Reason::off).isArmed());
    EXPECT_EQ(LidVerdict::armed().reason(), std::nullopt);
    EXPECT_NE(LidVerdict::disarmed(Reason::off), LidVerdict::disarmed(Reason::tooWarm));
    EXPECT_NE(LidVerdict::disarmed(Reason::off), LidVerdict::armed());
    // Two equal disarmed(off) values must collapse, leaving 3 of 4. This shows that the hash
    // agrees with equality.
    const std::unordered_set<LidVerdict> set{LidVerdict::armed(), LidVerdict::disarmed(Reason::off),
                                             LidVerdict::disarmed(Reason::off),
                                             LidVerdict::disarmed(Reason::lowBattery)};
    EXPECT_EQ(set.size(), 3u);
}

TEST(ThermalLevel, RawValuesOrderAndText)
{
    EXPECT_EQ(thermalLevelFromRaw(0), ThermalLevel::nominal);
    EXPECT_EQ(thermalLevelFromRaw(3), ThermalLevel::critical);
    // Only raw 0 through 3 map to a level; anything outside, including the int64 extremes, reads
    // as none.
    for (int64_t bad : {int64_t(4), int64_t(-1), INT64_MIN, INT64_MAX})
        EXPECT_EQ(thermalLevelFromRaw(bad), std::nullopt) << bad;

    // The levels must compare in ascending severity, since the too-warm rule relies on comparing
    // against serious.
    EXPECT_LT(ThermalLevel::nominal, ThermalLevel::fair);
    EXPECT_LT(ThermalLevel::fair, ThermalLevel::serious);
    EXPECT_LT(ThermalLevel::serious, ThermalLevel::critical);
    EXPECT_GE(ThermalLevel::critical, ThermalLevel::serious);

    EXPECT_EQ(text(ThermalLevel::nominal), "nominal");
    EXPECT_EQ(text(ThermalLevel::fair), "fair");
    EXPECT_EQ(text(ThermalLevel::serious), "serious");
    EXPECT_EQ(text(ThermalLevel::critical), "critical");
}
