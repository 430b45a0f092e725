#pragma once

#include "platform/IdleSleepSetting.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

namespace tamb {

// The idle-sleep setting for mains and for battery, answered on the next turn of the event loop; or,
// while `held`, only once answerHeld() is called, to tell what a read on its way meets.
class FakeIdleSleepSetting : public IdleSleepSetting {
public:
    IdleSleep onAC = IdleSleep::unknown;
    IdleSleep onBattery = IdleSleep::unknown;
    bool held = false;
    // The power source of each read, oldest first (true: mains).
    std::vector<bool> reads;

    void read(bool mains, std::function<void(IdleSleep)> done) override
    {
        reads.push_back(mains);
        m_waiting.emplace_back(mains, std::move(done));
        if (!held)
            QTimer::singleShot(0, &m_context, [this] { answerHeld(); });
    }

    // Answers every read waiting, with the setting as it is now.
    void answerHeld()
    {
        for (auto &[mains, done] : std::exchange(m_waiting, {}))
            done(mains ? onAC : onBattery);
    }
    size_t waiting() const { return m_waiting.size(); }

private:
    std::vector<std::pair<bool, std::function<void(IdleSleep)>>> m_waiting;
    QObject m_context;
};

} // namespace tamb
