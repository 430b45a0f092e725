#pragma once

#include "platform/SystemSleep.h"

#include "platform/linux/SystemBus.h"

#include <QDBusConnection>

#include <memory>

namespace tamb {

// Suspends through systemd-logind.
class LinuxSystemSleep : public SystemSleep {
public:
    explicit LinuxSystemSleep(QDBusConnection systemBus);
    // Asks on `systemBus`'s connection, whichever it is at the time.
    explicit LinuxSystemSleep(std::shared_ptr<SystemBus> systemBus);

    void sleepNow() override;

private:
    std::shared_ptr<SystemBus> bus_;
};

} // namespace tamb
