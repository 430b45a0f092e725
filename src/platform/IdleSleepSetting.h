#pragma once

#include "core/IdleSleep.h"

#include <functional>

namespace tamb {

// The system's own setting for sleeping after a while without input, for one power source: the
// Linux stand-in for the "sleep" minutes of the power settings.
class IdleSleepSetting {
public:
    virtual ~IdleSleepSetting() = default;

    // Reads the setting for mains (`onAC`) or battery without waiting: `done` is called once, later,
    // on the main thread, never inside this call.
    virtual void read(bool onAC, std::function<void(IdleSleep)> done) = 0;
};

} // namespace tamb
