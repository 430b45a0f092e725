#pragma once

#include "platform/LastInput.h"
#include "platform/RootDomain.h"
#include "platform/SystemSleep.h"

#include <map>
#include <string>

namespace tamb {

// Lid flags by name; names not set read as false.
class FakeRootDomain : public RootDomain {
public:
    std::map<std::string, bool> flags;

    bool rootDomainFlag(const std::string &name) override
    {
        auto found = flags.find(name);
        return found != flags.end() && found->second;
    }
    void refreshFlags(std::function<void()> done) override { done(); }
};

class FakeLastInput : public LastInput {
public:
    Duration seconds = 0;
    int asked = 0;

    // An answer that came after its question and tells of other input, as the real source's do.
    void answerLate(Duration newSeconds)
    {
        seconds = newSeconds;
        if (onChange)
            onChange();
    }

    Duration secondsSinceLastInput() override
    {
        ++asked;
        return seconds;
    }
};

class FakeSystemSleep : public SystemSleep {
public:
    int sleeps = 0;

    void sleepNow() override { ++sleeps; }
};

} // namespace tamb
