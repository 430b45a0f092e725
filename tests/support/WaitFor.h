#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace tamb::test {

// Processes events until the condition holds or the timeout passes; returns the condition's last
// value. Generous timeouts keep tests steady on a loaded machine; a passing test never waits them out.
template<typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const QDeadlineTimer deadline(timeout);
    QTimer tick; // bounds each wait for events, so the deadline is looked at
    tick.start(10);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Processes events for a while, for checks that something does not happen.
inline void processEventsFor(std::chrono::milliseconds duration)
{
    waitFor([] { return false; }, duration);
}

} // namespace tamb::test
