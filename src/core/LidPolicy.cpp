/*
 * Decides whether the closed-lid override may be armed, and writes verdicts and thermal levels as
 * case names. evaluate applies its checks in a fixed order, and the first one that fails gives the
 * reason. Those checks are the switch, an active hold, thermal pressure, then power: on AC it
 * arms, while on battery it needs enough charge and a remote record that holds.
 */
#include "LidPolicy.h"

#include <algorithm>

namespace tamb {

std::optional<ThermalLevel> thermalLevelFromRaw(int64_t raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<ThermalLevel>(raw);
}

std::string_view text(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::nominal: return "nominal";
    case ThermalLevel::fair: return "fair";
    case ThermalLevel::serious: return "serious";
    case ThermalLevel::critical: return "critical";
    }
    // Reached only by a value outside the listed cases.
    return "nominal";
}

std::string_view text(LidVerdict::Reason reason)
{
    switch (reason) {
    case LidVerdict::Reason::off: return "off";
    case LidVerdict::Reason::nothingToHold: return "nothingToHold";
    case LidVerdict::Reason::tooWarm: return "tooWarm";
    case LidVerdict::Reason::lowBattery: return "lowBattery";
    case LidVerdict::Reason::batteryNotRemote: return "batteryNotRemote";
    }
    return "off";
}

std::optional<LidVerdict::Reason> LidVerdict::reason() const
{
    if (const auto *d = std::get_if<Disarmed>(&value))
        return d->reason;
    return std::nullopt;
}

std::string LidVerdict::text() const
{
    if (isArmed())
        return "armed";
    // A verdict that is not armed always carries a reason.
    return "disarmed(TambCore.LidVerdict.Reason." + std::string(tamb::text(*reason())) + ")";
}

namespace LidPolicy {

LidVerdict evaluate(const Decision &decision, const LidContext &context)
{
    using Reason = LidVerdict::Reason;
    if (!context.enabled)
        return LidVerdict::disarmed(Reason::off);
    if (!decision.isHolding)
        return LidVerdict::disarmed(Reason::nothingToHold);
    if (context.thermal >= ThermalLevel::serious)
        return LidVerdict::disarmed(Reason::tooWarm);
    if (context.onAC)
        return LidVerdict::armed();
    // An unknown battery level does not disarm; 24 disarms, while 25 passes.
    if (context.batteryPercent && *context.batteryPercent < minimumBatteryPercent)
        return LidVerdict::disarmed(Reason::lowBattery);
    const bool remoteHolds = std::any_of(decision.verdicts.begin(), decision.verdicts.end(),
                                         [](const RecordVerdict &v) { return v.isRemote && v.holdUntil; });
    return remoteHolds ? LidVerdict::armed() : LidVerdict::disarmed(Reason::batteryNotRemote);
}

bool shouldSleepAfterDisarm(bool lidClosed, bool clamshellCausesSleep, bool externalDisplay)
{
    return lidClosed && clamshellCausesSleep && !externalDisplay;
}

} // namespace LidPolicy

} // namespace tamb

size_t std::hash<tamb::LidVerdict>::operator()(const tamb::LidVerdict &verdict) const noexcept
{
    const auto reason = verdict.reason();
    // Armed hashes to 0 and each reason to its value plus one, so the two never collide.
    return reason ? static_cast<size_t>(*reason) + 1 : 0;
}
