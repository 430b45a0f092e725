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
        drop();
        asking_ = false;
        inhibition_.reset();
        lost_.reset();
        lostReason_.clear();
        reason_.clear();
        refusal_.clear();
        passedOver_.clear();
        return;
    }
    if (inhibition_ && reason == reason_) {
        // Back to the reason held: a question under way for another one is no longer waited for.
        if (asking_)
            drop();
        refusal_.clear();
        return;
    }
    if (asking_)
        return;
    inSet_ = true;
    ask();
    inSet_ = false;
}

void SleepAssertion::ask()
{
    asking_ = true;
    const uint64_t question = ++question_;
    const std::string reason = wantedReason_;
    inhibitor_.inhibit(
        "tamb: " + reason,
        [this, alive = std::weak_ptr<bool>(alive_), question, reason](std::unique_ptr<Inhibition> granted) {
            if (!alive.expired() && question == question_)
                answered(std::move(granted), reason);
        });
}

void SleepAssertion::drop()
{
    ++question_;
    asking_ = false;
    inhibitor_.withdraw();
}

void SleepAssertion::answered(std::unique_ptr<Inhibition> granted, const std::string &reason)
{
    asking_ = false;
    if (!granted) {
        refusal_ = inhibitor_.refusal().empty() ? std::string("no service answered") : inhibitor_.refusal();
        refusedReason_ = reason;
    } else {
        // The new inhibitor is taken before the old one goes, so a changed reason leaves no moment
        // in which the machine may sleep; when the new one is refused, the old one keeps it awake.
        watch(*granted);
        inhibition_ = std::move(granted);
        lost_.reset();
        lostReason_.clear();
        reason_ = reason;
        refusal_.clear();
        passedOver_ = inhibitor_.passedOver();
        // The reason changed while the services were asked: the inhibitor just granted holds the
        // machine until the one under the new reason replaces it.
        if (wanted_ && wantedReason_ != reason_)
            ask();
    }
    if (!inSet_ && onAnswered)
        onAnswered();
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
    lostReason_ = std::exchange(reason_, std::string());
    const std::string service = lost_->service();
    if (onLost)
        onLost(service);
}

std::optional<SleepAssertion::Standing> SleepAssertion::standing() const
{
    if (inhibition_)
        return Standing{inhibition_->service(), reason_, false};
    if (lost_ && lost_->stillHolds())
        return Standing{lost_->service(), lostReason_, true};
    return std::nullopt;
}

void SleepAssertion::serviceAppeared()
{
    if (wanted_ && !(inhibition_ && reason_ == wantedReason_) && onServiceBack)
        onServiceBack();
}

} // namespace tamb
