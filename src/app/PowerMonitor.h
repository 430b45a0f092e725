#pragma once

#include "platform/PowerSource.h"

#include <functional>
#include <optional>

namespace tamb {

// Knows whether the machine runs on mains power and the internal battery's charge, and reports a
// switch between mains and battery.
class PowerMonitor {
public:
    // Reads both facts at once; they stay as read until start().
    explicit PowerMonitor(PowerSource &source);
    ~PowerMonitor();
    PowerMonitor(const PowerMonitor &) = delete;
    PowerMonitor &operator=(const PowerMonitor &) = delete;

    // Called with the new mains flag when it flips, never for a change of the charge alone.
    std::function<void(bool)> onChange;

    bool onAC() const { return onAC_; }
    std::optional<int> batteryPercent() const { return batteryPercent_; }

    // Starts listening for power-source changes. Without notifications the facts keep the values
    // read at creation.
    void start();

    // Reads the facts again when the source does not announce its changes (no power service):
    // called on the owner's heartbeat, so that a switch to battery is seen all the same.
    void refresh();

private:
    void sourcesChanged();

    PowerSource &source_;
    bool onAC_;
    std::optional<int> batteryPercent_;
};

} // namespace tamb
