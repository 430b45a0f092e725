#include "LinuxSystemSleep.h"

#include "DBusProperties.h"
#include "login1_manager_proxy.h"

#include <utility>

namespace tamb {

LinuxSystemSleep::LinuxSystemSleep(QDBusConnection systemBus)
    : LinuxSystemSleep(std::make_shared<SystemBus>(std::move(systemBus)))
{
}

LinuxSystemSleep::LinuxSystemSleep(std::shared_ptr<SystemBus> systemBus) : bus_(std::move(systemBus)) {}

void LinuxSystemSleep::sleepNow()
{
    Login1ManagerProxy manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                               bus_->connection());
    manager.setTimeout(kBusTimeoutMs);
    // Not interactive: no authentication prompt. The pending reply is dropped unread.
    manager.Suspend(false);
}

} // namespace tamb
