#pragma once

#include "SleepInhibitor.h"

#include <memory>
#include <string>

namespace tamb {

// The one power assertion that keeps the machine from idle-sleeping, named "tamb: " + reason.
class SleepAssertion {
public:
    explicit SleepAssertion(SleepInhibitor &inhibitor);

    // Holds with `reason` or releases. The same reason again does nothing; a failure leaves the
    // assertion released, so the next call with `held` true tries again.
    void set(bool held, const std::string &reason);

    bool isHeld() const { return inhibition_ != nullptr; }
    // The reason the held assertion was created with; empty while released.
    const std::string &reason() const { return reason_; }
    // Why the last attempt to hold was refused; empty while held or released.
    const std::string &refusal() const { return refusal_; }

private:
    SleepInhibitor &inhibitor_;
    std::unique_ptr<Inhibition> inhibition_;
    std::string reason_;
    std::string refusal_;
};

} // namespace tamb
