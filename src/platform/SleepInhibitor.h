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

    // Why the last inhibit() granted none, as the services said it; empty after a grant.
    const std::string &refusal() const { return refusal_; }

protected:
    std::string refusal_;
};

} // namespace tamb
