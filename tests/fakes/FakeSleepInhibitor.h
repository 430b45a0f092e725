#pragma once

#include "platform/SleepInhibitor.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tamb {

// Records every inhibitor taken and released, in order ("inhibit NAME", "release NAME"), and
// refuses while `fails` is set. Its service can go away, taking every inhibitor with it, and
// appear again.
class FakeSleepInhibitor : public SleepInhibitor {
public:
    bool fails = false;
    std::string refusalText = "Access denied";
    std::string service = "org.example.Inhibitor";
    std::vector<std::string> events;
    std::multiset<std::string> held;

    std::unique_ptr<Inhibition> inhibit(const std::string &name) override
    {
        events.push_back("inhibit " + name);
        if (fails) {
            refusal_ = refusalText;
            return nullptr;
        }
        refusal_.clear();
        held.insert(name);
        return std::make_unique<Held>(*this, name);
    }

    // The service went away: what it granted is gone, and it refuses until it is back, unless
    // `anotherAnswers` (another service grants from then on).
    void goAway(bool anotherAnswers = false)
    {
        fails = !anotherAnswers;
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
    class Held : public Inhibition {
    public:
        Held(FakeSleepInhibitor &owner, std::string name) : Inhibition(owner.service), owner_(owner), name_(std::move(name))
        {
            owner_.live_.insert(this);
        }
        ~Held() override
        {
            owner_.live_.erase(this);
            if (isLost())
                return;
            owner_.events.push_back("release " + name_);
            owner_.held.erase(owner_.held.find(name_));
        }
        void lost()
        {
            owner_.events.push_back("lost " + name_);
            owner_.held.erase(owner_.held.find(name_));
            lose();
        }

    private:
        FakeSleepInhibitor &owner_;
        std::string name_;
    };

    std::set<Held *> live_;
};

} // namespace tamb
