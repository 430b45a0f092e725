#pragma once

#include "SleepInhibitor.h"

#include <functional>
#include <memory>
#include <string>

namespace tamb {

// The one power assertion that keeps the machine from idle-sleeping, named "tamb: " + reason.
class SleepAssertion {
public:
    explicit SleepAssertion(SleepInhibitor &inhibitor);
    ~SleepAssertion();
    SleepAssertion(const SleepAssertion &) = delete;
    SleepAssertion &operator=(const SleepAssertion &) = delete;

    // Holds with `reason` or releases. The same reason again does nothing. A failure to hold leaves
    // the assertion released, and one to hold under a new reason keeps the inhibitor held under
    // the old one; either way the next call with `held` true tries again.
    void set(bool held, const std::string &reason);

    bool isHeld() const { return inhibition_ != nullptr; }
    // The reason the held assertion was created with; empty while released.
    const std::string &reason() const { return reason_; }
    // Why the last attempt to hold was refused; empty once a hold as asked for is granted, and
    // while released.
    const std::string &refusal() const { return refusal_; }

    // Called on the main thread, never inside set(), with the name of the service that granted the
    // held inhibitor when that service went away and took the inhibitor with it: the assertion is
    // released, and the next set() takes it again.
    std::function<void(const std::string &service)> onLost;
    // Called on the main thread, never inside set(), when a service appears while the hold last
    // asked for is not held as asked: the next set() tries again.
    std::function<void()> onServiceBack;

private:
    void watch(Inhibition &inhibition);
    void lost();
    void serviceAppeared();

    SleepInhibitor &inhibitor_;
    std::unique_ptr<Inhibition> inhibition_;
    // An inhibitor whose service went away, kept until a new one is granted or the hold ends: a
    // service that kept it across its restart still keeps the machine awake meanwhile.
    std::unique_ptr<Inhibition> lost_;
    std::string reason_;
    std::string refusal_;
    bool wanted_ = false;
    std::string wantedReason_;
};

} // namespace tamb
