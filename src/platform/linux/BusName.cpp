#include "BusName.h"

#include "DBusProperties.h"

#include <QCoreApplication>
#include <QDBusError>

#include <utility>

namespace tamb {

BusName::BusName(QDBusConnection bus, QString name, QObject *parent)
    : QObject(parent), bus_(std::move(bus)), name_(std::move(name))
{
    if (!bus_.isConnected())
        return;
    // Only the bus itself sends this signal; the argument match keeps the other names' changes
    // from ever reaching this process.
    bus_.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), {name_}, QString(), this,
                 SLOT(ownerChanged(QString, QString, QString)));
}

bool BusName::mayAnswer()
{
    if (!bus_.isConnected())
        return false;
    if (owner_ == Owner::unknown) {
        // The bus itself answers at once, where a service that is slow to start might not.
        const QDBusMessage owned = askBus(QStringLiteral("NameHasOwner"), {name_});
        const QDBusMessage startable = askBus(QStringLiteral("ListActivatableNames"), {});
        if (owned.type() == QDBusMessage::ReplyMessage && !owned.arguments().isEmpty())
            owner_ = owned.arguments().first().toBool() ? Owner::present : Owner::absent;
        activatable_ = startable.type() == QDBusMessage::ReplyMessage
                    && startable.arguments().value(0).toStringList().contains(name_);
    }
    // A service the bus starts on demand answers the first call, though nobody owns its name yet.
    return owner_ != Owner::absent || activatable_;
}

QDBusMessage BusName::askBus(const QString &method, const QVariantList &arguments) const
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), method);
    ask.setArguments(arguments);
    return bus_.call(ask, QDBus::Block, kBusTimeoutMs);
}

void BusName::learn(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QDBusError::errorString(QDBusError::ServiceUnknown))
        owner_ = Owner::absent;
    else if (reply.service().startsWith(QLatin1Char(':')))
        owner_ = Owner::present;
}

void BusName::catchUp()
{
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void BusName::ownerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
{
    if (name != name_)
        return;
    owner_ = newOwner.isEmpty() ? Owner::absent : Owner::present;
    if (!oldOwner.isEmpty())
        Q_EMIT vanished(oldOwner);
    if (!newOwner.isEmpty())
        Q_EMIT appeared();
}

} // namespace tamb
