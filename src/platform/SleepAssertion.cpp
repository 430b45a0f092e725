#include "SleepAssertion.h"

#include <utility>

namespace tamb {

SleepAssertion::SleepAssertion(SleepInhibitor &inhibitor) : inhibitor_(inhibitor) {}

void SleepAssertion::set(bool held, const std::string &reason)
{
    if (!held) {
        inhibition_.reset();
        reason_.clear();
        refusal_.clear();
        return;
    }
    if (inhibition_ && reason == reason_)
        return;

    // The new inhibitor is taken before the old one goes, so a changed reason leaves no moment in
    // which the machine may sleep.
    std::unique_ptr<Inhibition> fresh = inhibitor_.inhibit("tamb: " + reason);
    inhibition_ = std::move(fresh);
    reason_ = inhibition_ ? reason : std::string();
    refusal_ = inhibition_ ? std::string() : inhibitor_.refusal().empty() ? std::string("no service answered")
                                                                           : inhibitor_.refusal();
}

} // namespace tamb
