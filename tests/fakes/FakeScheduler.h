#pragma once

#include "app/Scheduler.h"

#include <deque>
#include <vector>

namespace tamb {

// Keeps scheduled work until the test runs it; the delays asked for stay on record.
class FakeScheduler : public Scheduler {
public:
    struct Item {
        Duration delay;
        std::function<void()> action;
    };
    std::deque<Item> pending;
    std::vector<Duration> delays;

    void schedule(Duration delay, std::function<void()> action) override
    {
        delays.push_back(delay);
        pending.push_back({delay, std::move(action)});
    }

    // Runs the oldest pending action; false when there is none.
    bool runNext()
    {
        if (pending.empty())
            return false;
        Item item = std::move(pending.front());
        pending.pop_front();
        item.action();
        return true;
    }
};

} // namespace tamb
