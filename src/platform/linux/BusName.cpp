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
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("NameHasOwner"));
        ask.setArguments({name_});
        const QDBusMessage reply = bus_.call(ask, QDBus::Block, kBusTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            owner_ = reply.arguments().first().toBool() ? Owner::present : Owner::absent;
    }
    return owner_ != Owner::absent;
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
