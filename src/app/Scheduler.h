#pragma once

#include "core/Date.h"

#include <functional>

namespace tamb {

// Runs work later on the main thread, injectable so tests decide when delayed work runs.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs the action once, on the main thread, after the delay in seconds. Never cancelled: the
    // action itself checks whether it still has anything to do.
    virtual void schedule(Duration delay, std::function<void()> action) = 0;
};

// Qt's event loop: a single-shot timer per action.
class QtScheduler final : public Scheduler {
public:
    void schedule(Duration delay, std::function<void()> action) override;
};

} // namespace tamb
