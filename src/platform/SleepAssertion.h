#pragma once

#include "SleepInhibitor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tamb {

// The one power assertion that keeps the machine from idle-sleeping, named "tamb: " + reason.
class SleepAssertion {
public:
    explicit SleepAssertion(SleepInhibitor &inhibitor);
    ~SleepAssertion();
    SleepAssertion(const SleepAssertion &) = delete;
    SleepAssertion &operator=(const SleepAssertion &) = delete;

    // Holds with `reason` or releases. The same reason again does nothing. The services' answer may
    // come after this returns: until it does, what was held stays held (and what was refused stays
    // refused), and a further call asks nothing more. A failure to hold leaves the assertion
    // released, and one to hold under a new reason keeps the inhibitor held under the old one;
    // either way the next call with `held` true tries again. A reason changed while asking is asked
    // for once the inhibitor under the old one is granted.
    void set(bool held, const std::string &reason);

    bool isHeld() const { return inhibition_ != nullptr; }
    // The reason the held assertion was created with; empty while released.
    const std::string &reason() const { return reason_; }
    // Why the last attempt to hold was refused; empty once a hold as asked for is granted, and
    // while released.
    const std::string &refusal() const { return refusal_; }
    // Why the services asked before the one that granted the held inhibitor refused, as the
    // inhibitor told it with the grant; empty when the first one asked granted, and while released.
    const std::string &passedOver() const { return passedOver_; }
    // The service that granted the held inhibitor; empty while released.
    std::string service() const { return inhibition_ ? inhibition_->service() : std::string(); }
    // The services are being asked; their answer is still to come.
    bool isAsking() const { return asking_; }
    // The last refusal was for the hold as it is asked for now, so asking again is no news: until a
    // service grants, refused is what stands.
    bool isRefusedAsWanted() const { return !refusal_.empty() && refusedReason_ == wantedReason_; }
    // The reason of the hold last asked for; empty while released.
    const std::string &wantedReason() const { return wantedReason_; }

    // The inhibitor that keeps the machine from sleeping at this moment: the one held, or else one
    // whose service went out of view but which still stands (keptOpen).
    struct Standing {
        std::string service;
        std::string reason;
        bool keptOpen = false;
    };
    std::optional<Standing> standing() const;
    // standing() has one, without copying what it names.
    bool stands() const { return inhibition_ || (lost_ && lost_->stillHolds()); }

    // Called on the main thread, never inside set(), with the name of the service that granted the
    // held inhibitor when that service went away and took the inhibitor with it: the assertion is
    // released, and the next set() takes it again. An inhibitor that still stands all the same
    // (standing() tells) keeps the machine awake until the new one is granted.
    std::function<void(const std::string &service)> onLost;
    // Called on the main thread, never inside set(), when a service appears while the hold last
    // asked for is not held as asked: the next set() tries again.
    std::function<void()> onServiceBack;
    // Called on the main thread, never inside set(), when the services' answer came after set()
    // returned: isHeld(), reason() and refusal() tell what it was.
    std::function<void()> onAnswered;

private:
    void ask();
    // The question under way is no longer waited for.
    void drop();
    void answered(std::unique_ptr<Inhibition> granted, const std::string &reason);
    void watch(Inhibition &inhibition);
    void lost();
    void serviceAppeared();

    SleepInhibitor &inhibitor_;
    std::unique_ptr<Inhibition> inhibition_;
    // An inhibitor whose service went away, kept until a new one is granted or the hold ends: a
    // service that kept it across its restart still keeps the machine awake meanwhile.
    std::unique_ptr<Inhibition> lost_;
    std::string lostReason_;
    std::string reason_;
    std::string refusal_;
    std::string refusedReason_;
    std::string passedOver_;
    bool wanted_ = false;
    std::string wantedReason_;
    bool asking_ = false;
    bool inSet_ = false;
    // Counts the questions: an answer to one the hold no longer waits for is dropped, which gives
    // back what it granted.
    uint64_t question_ = 0;
    // Gone with this assertion, so an answer that comes later finds no assertion to tell.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tamb
