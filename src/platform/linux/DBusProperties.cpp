#include "DBusProperties.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace tamb {

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QDBusMessage callProperties(const QDBusConnection &bus, const DBusObject &object, const QString &method,
                            const QVariantList &arguments)
{
    if (!bus.isConnected())
        return QDBusMessage();
    QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path, kPropertiesInterface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kBusTimeoutMs);
}

std::optional<QVariant> firstArgument(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first();
}

} // namespace

bool PropertyReply::answered() const
{
    // Errors made up on this side of the bus (a timeout, a lost connection) carry no sender.
    return reply.type() == QDBusMessage::ReplyMessage
        || (reply.type() == QDBusMessage::ErrorMessage && !reply.service().isEmpty());
}

PropertyReply readProperty(const QDBusConnection &bus, const DBusObject &object, const QString &name)
{
    PropertyReply read;
    read.reply = callProperties(bus, object, QStringLiteral("Get"), {object.interface, name});
    const std::optional<QVariant> value = firstArgument(read.reply);
    if (value && value->metaType() == QMetaType::fromType<QDBusVariant>())
        read.value = value->value<QDBusVariant>().variant();
    return read;
}

std::optional<QVariant> getProperty(const QDBusConnection &bus, const DBusObject &object, const QString &name)
{
    return readProperty(bus, object, name).value;
}

std::optional<QVariantMap> getAllProperties(const QDBusConnection &bus, const DBusObject &object)
{
    std::optional<QVariant> value = firstArgument(callProperties(bus, object, QStringLiteral("GetAll"), {object.interface}));
    if (value && value->metaType() == QMetaType::fromType<QVariantMap>())
        return value->toMap();
    if (!value || value->metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    QVariantMap properties;
    value->value<QDBusArgument>() >> properties;
    return properties;
}

} // namespace tamb
