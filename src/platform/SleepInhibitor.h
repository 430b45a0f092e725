#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace tamb {

// One held suspend inhibitor. Destroying it releases it.
class Inhibition {
public:
    explicit Inhibition(std::string service = {}) : service_(std::move(service)) {}
    virtual ~Inhibition() = default;
    Inhibition(const Inhibition &) = delete;
    Inhibition &operator=(const Inhibition &) = delete;

    // The service that granted it, as the log names it; empty when unknown.
    const std::string &service() const { return service_; }
    bool isLost() const { return lost_; }
    // Once lost: whether the inhibitor still stands all the same. Lost sight of is not always gone:
    // logind keeps an inhibitor while the descriptor it gave is open, whatever became of the bus.
    virtual bool stillHolds() const { return false; }

    // Called once, on the main thread, when the service went away and took the inhibitor with it.
    std::function<void()> onLost;

protected:
    void lose()
    {
        if (lost_)
            return;
        lost_ = true;
        // A copy: whoever is told may destroy this inhibition while being told.
        if (const std::function<void()> tell = onLost)
            tell();
    }

private:
    std::string service_;
    bool lost_ = false;
};

// Keeps the machine from idle-sleeping while letting the display dim and lock.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;

    // Told the inhibitor granted, or none when no service grants one (refusal() then says why).
    using Answer = std::function<void(std::unique_ptr<Inhibition> granted)>;

    // Asks for a new inhibitor shown to the user as `name`. `answer` is called once, on the main
    // thread: at once when that costs no wait, else once the services have answered. It is never
    // called after this inhibitor is destroyed. Nothing here waits for another process.
    virtual void inhibit(const std::string &name, Answer answer) = 0;

    // The answers to the questions asked so far are no longer wanted: services not yet asked for
    // them are not asked. Each question is still answered once.
    virtual void withdraw() {}

    // False while the service is known not to be there: asking it would only cost a round trip.
    virtual bool mayAnswer() { return true; }

    // Why the last answer granted none, as the services said it; empty after a grant.
    const std::string &refusal() const { return refusal_; }
    // With a grant: why the services asked before the one that granted refused; else empty.
    const std::string &passedOver() const { return passedOver_; }

    // Called on the main thread when a service that may grant an inhibitor appears (a service
    // started, or restarted after it went away).
    std::function<void()> onServiceAppeared;

protected:
    void serviceAppeared()
    {
        if (onServiceAppeared)
            onServiceAppeared();
    }

    std::string refusal_;
    std::string passedOver_;
};

} // namespace tamb
