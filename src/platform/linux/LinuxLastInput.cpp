#include "LinuxLastInput.h"

#include "DBusProperties.h"
#include "X11IdleTime.h"
#include "mutter_idle_monitor_proxy.h"
#include "screen_saver_proxy.h"

#include <utility>

namespace tamb {

LinuxLastInput::LinuxLastInput(QDBusConnection sessionBus, QByteArray x11Display)
    : bus_(std::move(sessionBus)), x11Display_(std::move(x11Display))
{
}

Duration LinuxLastInput::secondsSinceLastInput()
{
    MutterIdleMonitorProxy mutter(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                  QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), bus_);
    mutter.setTimeout(kBusTimeoutMs);
    QDBusPendingReply<qulonglong> milliseconds = mutter.GetIdletime();
    milliseconds.waitForFinished();
    if (milliseconds.isValid())
        return static_cast<Duration>(milliseconds.value()) / 1000;

    ScreenSaverProxy screenSaver(QStringLiteral("org.freedesktop.ScreenSaver"),
                                 QStringLiteral("/org/freedesktop/ScreenSaver"), bus_);
    screenSaver.setTimeout(kBusTimeoutMs);
    QDBusPendingReply<uint> seconds = screenSaver.GetSessionIdleTime();
    seconds.waitForFinished();
    if (seconds.isValid())
        return seconds.value();

    if (std::optional<uint64_t> x11 = x11IdleMilliseconds(x11Display_))
        return static_cast<Duration>(*x11) / 1000;
    // Nothing knows: count the user as present, so that no agent is taken for remote.
    return 0;
}

} // namespace tamb
