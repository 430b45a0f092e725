#include "Scheduler.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tamb {

void QtScheduler::schedule(Duration delay, std::function<void()> action)
{
    const auto milliseconds = std::chrono::milliseconds(std::llround(std::max(delay, 0.0) * 1000));
    QTimer::singleShot(milliseconds, [action = std::move(action)] { action(); });
}

} // namespace tamb
