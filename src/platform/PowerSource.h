#pragma once

#include <functional>
#include <optional>

namespace tamb {

// The machine's power sources: mains or battery, and the internal battery's charge.
class PowerSource {
public:
    virtual ~PowerSource() = default;

    // True when running on mains power, and when nothing is known.
    virtual bool readOnAC() = 0;
    // The internal battery's charge in percent, truncated; none without a battery.
    virtual std::optional<int> readBatteryPercent() = 0;

    // Calls `changed` on the main thread whenever the power sources may have changed; an empty
    // function stops the calls. False when no notification can be delivered.
    virtual bool watch(std::function<void()> changed) = 0;

    // False when the last facts came from where no notification announces a change (the kernel's
    // files, read without a power service): the owner reads them again now and then instead.
    virtual bool announcesChanges() const { return true; }
};

} // namespace tamb
