#pragma once

#include "Policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tamb {

// The system's thermal pressure, ordered from cool to hot by raw value.
enum class ThermalLevel : int { nominal = 0, fair = 1, serious = 2, critical = 3 };

// 0 to 3; any other integer is no level.
std::optional<ThermalLevel> thermalLevelFromRaw(int64_t rawValue);
inline constexpr int rawValue(ThermalLevel level)
{
    return static_cast<int>(level);
}
// The case name: "nominal", "fair", "serious" or "critical".
std::string_view text(ThermalLevel level);

// What the closed-lid policy looks at besides the hold decision.
struct LidContext {
    // The user's closed-lid switch is on and the sudoers rule is installed.
    bool enabled = false;
    bool onAC = true;
    // Absent when unreadable or when there is no internal battery.
    std::optional<int> batteryPercent;
    ThermalLevel thermal = ThermalLevel::nominal;

    friend bool operator==(const LidContext &, const LidContext &) = default;
};

// Whether the closed-lid override may be on, and if not, why.
struct LidVerdict {
    enum class Reason { off, nothingToHold, tooWarm, lowBattery, batteryNotRemote };

    struct Disarmed {
        Reason reason = Reason::off;
        friend bool operator==(const Disarmed &, const Disarmed &) = default;
    };
    struct Armed {
        friend bool operator==(const Armed &, const Armed &) = default;
    };

    std::variant<Disarmed, Armed> value;

    static LidVerdict disarmed(Reason reason) { return {Disarmed{reason}}; }
    static LidVerdict armed() { return {Armed{}}; }

    bool isArmed() const { return std::holds_alternative<Armed>(value); }
    // The reason of a disarmed verdict; absent when armed.
    std::optional<Reason> reason() const;

    friend bool operator==(const LidVerdict &, const LidVerdict &) = default;

    // "armed", or the case with its reason written as a qualified name, as in
    // disarmed(TambCore.LidVerdict.Reason.tooWarm).
    std::string text() const;
};

// The case name of a reason, e.g. "tooWarm".
std::string_view text(LidVerdict::Reason reason);

namespace LidPolicy {

inline constexpr int minimumBatteryPercent = 25;

LidVerdict evaluate(const Decision &decision, const LidContext &context);

// After the override goes off with the lid shut, sleep right away only where a closed lid would
// have put the machine to sleep anyway.
bool shouldSleepAfterDisarm(bool lidClosed, bool clamshellCausesSleep, bool externalDisplay);

} // namespace LidPolicy

} // namespace tamb

template<>
struct std::hash<tamb::LidVerdict> {
    size_t operator()(const tamb::LidVerdict &verdict) const noexcept;
};
