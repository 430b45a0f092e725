#include "LinuxSystemSleep.h"

#include "login1_manager_proxy.h"

#include <QDBusMessage>

#include <utility>

namespace tamb {

LinuxSystemSleep::LinuxSystemSleep(QDBusConnection systemBus)
    : LinuxSystemSleep(std::make_shared<SystemBus>(std::move(systemBus)))
{
}

LinuxSystemSleep::LinuxSystemSleep(std::shared_ptr<SystemBus> systemBus) : bus_(std::move(systemBus)) {}

void LinuxSystemSleep::sleepNow()
{
    // A message of the proxy's interface rather than the proxy itself: a proxy, when made, asks the
    // bus daemon who owns its name and waits for the answer, up to 25 s from a stopped daemon.
    QDBusMessage suspend = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QString::fromLatin1(Login1ManagerProxy::staticInterfaceName()), QStringLiteral("Suspend"));
    // Not interactive: no authentication prompt. Sent without waiting for the reply, which is dropped.
    suspend << false;
    bus_->connection().send(suspend);
}

} // namespace tamb
