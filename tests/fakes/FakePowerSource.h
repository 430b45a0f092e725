#pragma once

#include "platform/PowerSource.h"

#include <functional>
#include <optional>
#include <utility>

namespace tamb {

// Power facts set by the test; notify() delivers a change notification when one is being watched.
class FakePowerSource : public PowerSource {
public:
    bool onAC = true;
    std::optional<int> batteryPercent;
    bool canWatch = true;
    bool announces = true;
    int reads = 0;

    bool readOnAC() override
    {
        ++reads;
        return onAC;
    }
    std::optional<int> readBatteryPercent() override { return batteryPercent; }
    bool watch(std::function<void()> changed) override
    {
        changed_ = canWatch ? std::move(changed) : nullptr;
        return canWatch;
    }

    bool announcesChanges() const override { return announces; }

    bool isWatched() const { return changed_ != nullptr; }
    void notify()
    {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

} // namespace tamb
