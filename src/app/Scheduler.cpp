#include "Scheduler.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tamb {

void QtScheduler::schedule(Duration delay, std::function<void()> action)
{
    const auto milliseconds = std::chrono::milliseconds(std::llround(std::max(delay, 0.0) * 1000));
    // Precise: callers count on deadlines keeping their order, and a coarse timer (Qt's default from
    // 2 s on) may move each one by up to a twentieth, early or late, so that one due at 10 s can
    // run before one due at 9.9 s.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, [action = std::move(action)] { action(); });
}

} // namespace tamb
