#pragma once

#include "platform/ThermalState.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <string>

namespace tamb {

// The thermal zones under /sys/class/thermal against their trip points: a zone at or above a
// "critical" trip is critical, above a "hot" one serious, above a "passive" one (where the kernel
// starts throttling) fair. The zone furthest along decides; no zones means nominal. The kernel
// sends no notification for this, so it is read every 10 s.
class SysfsThermalState : public ThermalState {
public:
    explicit SysfsThermalState(const std::string &thermalRoot = "/sys/class/thermal",
                               std::chrono::milliseconds interval = std::chrono::seconds(10));

    ThermalLevel level() override;
    void start() override;

private:
    void poll();

    QString m_root;
    QTimer m_timer;
    ThermalLevel m_last = ThermalLevel::nominal;
};

} // namespace tamb
