#include "SleepAssertion.h"

#include <utility>

namespace tamb {

SleepAssertion::SleepAssertion(SleepInhibitor &inhibitor) : inhibitor_(inhibitor)
{
    inhibitor_.onServiceAppeared = [this] { serviceAppeared(); };
}

SleepAssertion::~SleepAssertion()
{
    inhibitor_.onServiceAppeared = nullptr;
}

void SleepAssertion::set(bool held, const std::string &reason)
{
    wanted_ = held;
    wantedReason_ = held ? reason : std::string();
    if (!held) {
        inhibition_.reset();
        lost_.reset();
        reason_.clear();
        refusal_.clear();
        return;
    }
    if (inhibition_ && reason == reason_) {
        refusal_.clear();
        return;
    }

    // The new inhibitor is taken before the old one goes, so a changed reason leaves no moment in
    // which the machine may sleep; when the new one is refused, the old one keeps the machine awake.
    std::unique_ptr<Inhibition> fresh = inhibitor_.inhibit("tamb: " + reason);
    if (!fresh) {
        refusal_ = inhibitor_.refusal().empty() ? std::string("no service answered") : inhibitor_.refusal();
        return;
    }
    watch(*fresh);
    inhibition_ = std::move(fresh);
    lost_.reset();
    reason_ = reason;
    refusal_.clear();
}

void SleepAssertion::watch(Inhibition &inhibition)
{
    inhibition.onLost = [this, &inhibition] {
        if (&inhibition == inhibition_.get())
            lost();
    };
}

void SleepAssertion::lost()
{
    // Runs inside the lost inhibition's own call: it is kept, not destroyed here.
    lost_ = std::move(inhibition_);
    reason_.clear();
    const std::string service = lost_->service();
    if (onLost)
        onLost(service);
}

void SleepAssertion::serviceAppeared()
{
    if (wanted_ && !(inhibition_ && reason_ == wantedReason_) && onServiceBack)
        onServiceBack();
}

} // namespace tamb
