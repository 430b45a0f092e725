#include "LinuxSystemSleep.h"

#include "DBusProperties.h"
#include "login1_manager_proxy.h"

#include <utility>

namespace tamb {

LinuxSystemSleep::LinuxSystemSleep(QDBusConnection systemBus) : bus_(std::move(systemBus)) {}

void LinuxSystemSleep::sleepNow()
{
    Login1ManagerProxy manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"), bus_);
    manager.setTimeout(kBusTimeoutMs);
    // Not interactive: no authentication prompt. The pending reply is dropped unread.
    manager.Suspend(false);
}

} // namespace tamb
