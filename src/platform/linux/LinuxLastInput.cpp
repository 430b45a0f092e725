#include "LinuxLastInput.h"

#include "DBusProperties.h"
#include "X11IdleTime.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <cmath>
#include <utility>

namespace tamb {

namespace {

// Answers this close to what the last one foretold tell of no new input.
constexpr Duration sameInput = 1.0;

} // namespace

LinuxLastInput::LinuxLastInput(QDBusConnection sessionBus, QByteArray x11Display)
    : bus_(sessionBus), x11Display_(std::move(x11Display)),
      mutter_(sessionBus, QStringLiteral("org.gnome.Mutter.IdleMonitor")),
      screenSaver_(sessionBus, QStringLiteral("org.freedesktop.ScreenSaver"))
{
}

Duration LinuxLastInput::secondsSinceLastInput()
{
    if (!asking_) {
        asking_ = true;
        askMutter();
    }
    return known();
}

Duration LinuxLastInput::known() const
{
    // Nothing known: count the user as present, so that no agent is taken for remote. That holds
    // for as long as nothing knows, so it does not grow.
    if (!answer_)
        return 0;
    return *answer_ + static_cast<Duration>(answeredAt_.elapsed()) / 1000;
}

void LinuxLastInput::ask(BusName &service, const QString &path, const QString &interface, const QString &method,
                         std::function<void(const QDBusMessage &)> then)
{
    service.catchUp();
    if (!service.mayAnswer()) {
        then(QDBusMessage());
        return;
    }
    // A service that owns its name but never answers must not hold the event loop: the reply comes
    // later, or its timeout does.
    auto *watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(QDBusMessage::createMethodCall(service.name(), path, interface, method), kBusTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [&service, watcher, then = std::move(then)] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        service.learn(reply);
        then(reply);
    });
}

void LinuxLastInput::askMutter()
{
    ask(mutter_, QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), QStringLiteral("org.gnome.Mutter.IdleMonitor"),
        QStringLiteral("GetIdletime"), [this](const QDBusMessage &reply) {
            const QVariant milliseconds = reply.arguments().value(0);
            if (reply.type() == QDBusMessage::ReplyMessage
                && milliseconds.metaType() == QMetaType::fromType<qulonglong>())
                answered(static_cast<Duration>(milliseconds.toULongLong()) / 1000);
            else
                askScreenSaver();
        });
}

void LinuxLastInput::askScreenSaver()
{
    ask(screenSaver_, QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("GetSessionIdleTime"), [this](const QDBusMessage &reply) {
            const QVariant seconds = reply.arguments().value(0);
            if (reply.type() == QDBusMessage::ReplyMessage && seconds.metaType() == QMetaType::fromType<uint>()) {
                answered(seconds.toUInt());
                return;
            }
            if (std::optional<uint64_t> x11 = x11IdleMilliseconds(x11Display_))
                answered(static_cast<Duration>(*x11) / 1000);
            else
                answered(std::nullopt);
        });
}

void LinuxLastInput::answered(std::optional<Duration> seconds)
{
    asking_ = false;
    const Duration foretold = known();
    answer_ = seconds;
    answeredAt_.start();
    // Later, also when every source was known absent and the answer came inside the question: the
    // owner is in the middle of asking then.
    if (std::abs(known() - foretold) >= sameInput)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onChange)
                    onChange();
            },
            Qt::QueuedConnection);
}

} // namespace tamb
