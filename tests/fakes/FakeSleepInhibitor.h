#pragma once

#include "platform/SleepInhibitor.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tamb {

// Records every inhibitor taken and released, in order ("inhibit NAME", "release NAME"), and
// refuses while `fails` is set.
class FakeSleepInhibitor : public SleepInhibitor {
public:
    bool fails = false;
    std::string refusalText = "Access denied";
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

private:
    class Held : public Inhibition {
    public:
        Held(FakeSleepInhibitor &owner, std::string name) : owner_(owner), name_(std::move(name)) {}
        ~Held() override
        {
            owner_.events.push_back("release " + name_);
            owner_.held.erase(owner_.held.find(name_));
        }

    private:
        FakeSleepInhibitor &owner_;
        std::string name_;
    };
};

} // namespace tamb
