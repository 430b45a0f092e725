#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <map>
#include <string>

namespace tamb::bench {

// Counts the timer events the event loop delivers, by the kind of timer that fired; a timer named
// "bench" is the benchmark's own and is not counted.
class TimerCount : public QObject {
public:
    std::map<std::string, int> fires;

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Timer && receiver->objectName() != QLatin1String("bench")) {
            std::string name = receiver->metaObject()->className();
            if (const auto *timer = qobject_cast<const QTimer *>(receiver))
                name +=
                    (timer->isSingleShot() ? " once after " : " every ") + std::to_string(timer->interval()) + " ms";
            ++fires[name];
        }
        return false;
    }
};

} // namespace tamb::bench
