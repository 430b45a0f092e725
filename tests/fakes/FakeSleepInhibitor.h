#pragma once

#include "platform/SleepInhibitor.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tamb {

// Records every inhibitor taken and released, in order ("inhibit NAME", "release NAME"), and
// refuses while `fails` is set. Answers at once, or, while `answersLater` is set, only when
// answerWaiting() is called, as a slow service does. Its service can go away, taking every
// inhibitor with it, and appear again.
class FakeSleepInhibitor : public SleepInhibitor {
public:
    bool fails = false;
    bool answersLater = false;
    std::string refusalText = "Access denied";
    std::string service = "org.example.Inhibitor";
    // Told with each grant as the refusals of the services asked before this one.
    std::string passedOverText;
    std::vector<std::string> events;
    std::multiset<std::string> held;

    void inhibit(const std::string &name, Answer answer) override
    {
        events.push_back("inhibit " + name);
        if (answersLater) {
            waiting_.push_back({name, std::move(answer)});
            return;
        }
        answer(grant(name));
    }

    // The questions still waiting for their answer.
    size_t waiting() const { return waiting_.size(); }
    // Answers the oldest waiting question as the service now would.
    void answerWaiting()
    {
        if (waiting_.empty())
            return;
        auto [name, answer] = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        answer(grant(name));
    }

    // The service went away: what it granted is gone, and it refuses until it is back, unless
    // `anotherAnswers` (another service grants from then on). With `stillHeld`, what it granted
    // stands all the same, as logind's inhibitor does while its descriptor is open: it ends when
    // tamb gives it up.
    void goAway(bool anotherAnswers = false, bool stillHeld = false)
    {
        fails = !anotherAnswers;
        stillHeld_ = stillHeld;
        const std::set<Held *> gone = live_;
        for (Held *inhibition : gone) {
            // Whoever is told may drop the others meanwhile.
            if (live_.count(inhibition) && !inhibition->isLost())
                inhibition->lost();
        }
    }
    void comeBack()
    {
        fails = false;
        serviceAppeared();
    }

private:
    std::unique_ptr<Inhibition> grant(const std::string &name)
    {
        if (fails) {
            refusal_ = refusalText;
            return nullptr;
        }
        refusal_.clear();
        passedOver_ = passedOverText;
        held.insert(name);
        return std::make_unique<Held>(*this, name);
    }

    class Held : public Inhibition {
    public:
        Held(FakeSleepInhibitor &owner, std::string name)
            : Inhibition(owner.service), owner_(owner), name_(std::move(name))
        {
            owner_.live_.insert(this);
        }
        ~Held() override
        {
            owner_.live_.erase(this);
            if (isLost() && !stillHolds_)
                return;
            owner_.events.push_back("release " + name_);
            owner_.held.erase(owner_.held.find(name_));
        }
        void lost()
        {
            owner_.events.push_back("lost " + name_);
            stillHolds_ = owner_.stillHeld_;
            if (!stillHolds_)
                owner_.held.erase(owner_.held.find(name_));
            lose();
        }
        bool stillHolds() const override { return stillHolds_; }

    private:
        FakeSleepInhibitor &owner_;
        std::string name_;
        bool stillHolds_ = false;
    };

    std::set<Held *> live_;
    bool stillHeld_ = false;
    std::vector<std::pair<std::string, Answer>> waiting_;
};

} // namespace tamb
