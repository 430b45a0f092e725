#pragma once

#include "Date.h"
#include "StatusRecord.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tamb {

// The four hold durations of one power state, in seconds.
struct Timeouts {
    Duration workingCap = 0;
    Duration blocked = 0;
    Duration finished = 0;
    Duration remote = 0;

    friend bool operator==(const Timeouts &, const Timeouts &) = default;
};

struct PolicyConfig {
    Timeouts ac;
    Timeouts battery;

    const Timeouts &timeouts(bool onAC) const { return onAC ? ac : battery; }

    // On mains: 240, 30, 5 and 60 minutes; on battery: 60, 10, 2 and 20 minutes.
    static const PolicyConfig &defaults();

    friend bool operator==(const PolicyConfig &, const PolicyConfig &) = default;
};

// JSON objects in seconds: "workingCap", "blocked", "finished" and "remote" for Timeouts, "ac" and
// "battery" for PolicyConfig. Every key is required; reading throws StrictJson::Error.
void to_json(nlohmann::json &json, const Timeouts &timeouts);
void from_json(const nlohmann::json &json, Timeouts &timeouts);
void to_json(nlohmann::json &json, const PolicyConfig &config);
void from_json(const nlohmann::json &json, PolicyConfig &config);

struct PolicyInput {
    std::vector<StatusRecord> records;
    bool onAC = true;
    std::unordered_set<int32_t> remotePIDs;
    std::optional<Date> lastLocalInput;
    Date now;
};

struct RecordVerdict {
    StatusRecord record;
    std::optional<Date> holdUntil;
    bool isRemote = false;
    std::string reason;

    friend bool operator==(const RecordVerdict &, const RecordVerdict &) = default;
};

struct Decision {
    std::vector<RecordVerdict> verdicts;
    bool isHolding = false;
    std::optional<Date> nextDeadline;

    static const Decision &empty();

    friend bool operator==(const Decision &, const Decision &) = default;
};

// The hold policy. isAlive is the application's process-liveness test.
struct Policy {
    PolicyConfig config;
    std::function<bool(int32_t)> isAlive;

    Decision evaluate(const PolicyInput &input) const;
    // The same, moving the records into the verdicts instead of copying them.
    Decision evaluate(PolicyInput &&input) const;

private:
    template<typename Records>
    Decision evaluateRecords(Records &records, const PolicyInput &input) const;
    // Fills in the hold, remote flag and reason of a verdict that already holds its record.
    void verdict(RecordVerdict &verdict, const PolicyInput &input, const Timeouts &timeouts) const;
};

// The manual keep-awake rules. Date::distantFuture() stands for a hold until turned off.
namespace ManualHold {

// 15, 30, 45, 60, 90, 120, 180, 240, 360 and 480 minutes in seconds; on mains a final absent value
// (until turned off) follows.
std::vector<std::optional<Duration>> stops(bool onAC);

inline constexpr Duration batteryCap = 7200;

Date expiry(Date date, bool onAC, Date now);
Date extended(Date date, Duration by, Date now);

} // namespace ManualHold

} // namespace tamb
