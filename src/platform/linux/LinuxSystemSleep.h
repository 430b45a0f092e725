#pragma once

#include "platform/SystemSleep.h"

#include <QDBusConnection>

namespace tamb {

// Suspends through systemd-logind.
class LinuxSystemSleep : public SystemSleep {
public:
    explicit LinuxSystemSleep(QDBusConnection systemBus);

    void sleepNow() override;

private:
    QDBusConnection bus_;
};

} // namespace tamb
