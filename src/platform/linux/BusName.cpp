#include "BusName.h"

#include "DBusProperties.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusPendingCallWatcher>

#include <utility>

namespace tamb {

BusName::BusName(QDBusConnection bus, QString name, QObject *parent)
    : QObject(parent), bus_(std::move(bus)), name_(std::move(name))
{
    if (!bus_.isConnected())
        return;
    // Only the bus itself sends this signal; the argument match keeps the other names' changes
    // from ever reaching this process. Listened to before the bus is asked, so that no change falls
    // between its answer and the announcements.
    bus_.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), {name_}, QString(), this,
                 SLOT(ownerChanged(QString, QString, QString)));
    askBus();
}

bool BusName::mayAnswer()
{
    if (!bus_.isConnected())
        return false;
    askBus();
    // A service the bus starts on demand answers the first call, though nobody owns its name yet.
    return owned_ != Known::no || activatable_ != Known::no;
}

void BusName::askBus()
{
    // The bus's answers only fill in what is still unknown: an announcement or a service's reply
    // taken in meanwhile is at least as new as they are.
    if (owned_ == Known::unknown)
        askBus(QStringLiteral("GetNameOwner"), {name_}, askingOwner_, [this](const QDBusMessage &reply) {
            if (owned_ != Known::unknown)
                return;
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                owned_ = Known::yes;
                owner_ = reply.arguments().first().toString();
            } else if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
                owned_ = Known::no;
            }
        });
    if (activatable_ == Known::unknown)
        askBus(QStringLiteral("ListActivatableNames"), {}, askingActivatable_, [this](const QDBusMessage &reply) {
            if (activatable_ == Known::unknown && reply.type() == QDBusMessage::ReplyMessage)
                activatable_ = reply.arguments().value(0).toStringList().contains(name_) ? Known::yes : Known::no;
        });
}

void BusName::askBus(const QString &method, const QVariantList &arguments, bool &asking,
                     std::function<void(const QDBusMessage &)> answered)
{
    if (asking)
        return;
    asking = true;
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method);
    ask.setArguments(arguments);
    // A stopped or swamped bus daemon answers late or never: nothing waits for it, and a question
    // left unanswered is asked again by the next look.
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, kBusTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, &asking, answered = std::move(answered)] {
        watcher->deleteLater();
        asking = false;
        answered(watcher->reply());
    });
}

void BusName::learn(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QDBusError::errorString(QDBusError::ServiceUnknown)) {
        // The bus would have started a service it could.
        owned_ = Known::no;
        owner_.clear();
        activatable_ = Known::no;
    } else if (reply.service().startsWith(QLatin1Char(':'))) {
        owned_ = Known::yes;
        owner_ = reply.service();
    }
}

void BusName::catchUp()
{
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void BusName::ownerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
{
    if (name != name_)
        return;
    owned_ = newOwner.isEmpty() ? Known::no : Known::yes;
    owner_ = newOwner;
    if (!oldOwner.isEmpty())
        Q_EMIT vanished(oldOwner);
    if (!newOwner.isEmpty())
        Q_EMIT appeared();
}

} // namespace tamb
