#pragma once

namespace tamb {

// Puts the machine to sleep now.
class SystemSleep {
public:
    virtual ~SystemSleep() = default;

    // Returns at once without waiting for the outcome; a failure is ignored.
    virtual void sleepNow() = 0;
};

} // namespace tamb
