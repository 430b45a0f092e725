#include "LinuxLastInput.h"

#include "DBusProperties.h"
#include "X11IdleTime.h"

#include <QDBusMessage>

#include <utility>

namespace tamb {

LinuxLastInput::LinuxLastInput(QDBusConnection sessionBus, QByteArray x11Display)
    : bus_(sessionBus), x11Display_(std::move(x11Display)),
      mutter_(sessionBus, QStringLiteral("org.gnome.Mutter.IdleMonitor")),
      screenSaver_(sessionBus, QStringLiteral("org.freedesktop.ScreenSaver"))
{
}

std::optional<QVariant> LinuxLastInput::ask(BusName &service, const QString &path, const QString &interface,
                                            const QString &method)
{
    service.catchUp();
    if (!service.mayAnswer())
        return std::nullopt;
    const QDBusMessage reply =
        bus_.call(QDBusMessage::createMethodCall(service.name(), path, interface, method), QDBus::Block, kBusTimeoutMs);
    service.learn(reply);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first();
}

Duration LinuxLastInput::secondsSinceLastInput()
{
    const std::optional<QVariant> milliseconds =
        ask(mutter_, QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), QStringLiteral("org.gnome.Mutter.IdleMonitor"),
            QStringLiteral("GetIdletime"));
    if (milliseconds && milliseconds->metaType() == QMetaType::fromType<qulonglong>())
        return static_cast<Duration>(milliseconds->toULongLong()) / 1000;

    const std::optional<QVariant> seconds = ask(screenSaver_, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                QStringLiteral("org.freedesktop.ScreenSaver"),
                                                QStringLiteral("GetSessionIdleTime"));
    if (seconds && seconds->metaType() == QMetaType::fromType<uint>())
        return seconds->toUInt();

    if (std::optional<uint64_t> x11 = x11IdleMilliseconds(x11Display_))
        return static_cast<Duration>(*x11) / 1000;
    // Nothing knows: count the user as present, so that no agent is taken for remote.
    return 0;
}

} // namespace tamb
