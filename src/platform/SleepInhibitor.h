#pragma once

#include <memory>
#include <string>

namespace tamb {

// One held suspend inhibitor. Destroying it releases it.
class Inhibition {
public:
    virtual ~Inhibition() = default;
};

// Keeps the machine from idle-sleeping while letting the display dim and lock.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;

    // Takes a new inhibitor shown to the user as `name`; none when no service grants one.
    virtual std::unique_ptr<Inhibition> inhibit(const std::string &name) = 0;
};

} // namespace tamb
