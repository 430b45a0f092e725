#include "DBusProperties.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace tamb {

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

std::optional<QVariant> callProperties(const QDBusConnection &bus, const DBusObject &object, const QString &method,
                                       const QVariantList &arguments)
{
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path, kPropertiesInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first();
}

} // namespace

std::optional<QVariant> getProperty(const QDBusConnection &bus, const DBusObject &object, const QString &name)
{
    std::optional<QVariant> value = callProperties(bus, object, QStringLiteral("Get"), {object.interface, name});
    if (!value || value->metaType() != QMetaType::fromType<QDBusVariant>())
        return std::nullopt;
    return value->value<QDBusVariant>().variant();
}

std::optional<QVariantMap> getAllProperties(const QDBusConnection &bus, const DBusObject &object)
{
    std::optional<QVariant> value = callProperties(bus, object, QStringLiteral("GetAll"), {object.interface});
    if (value && value->metaType() == QMetaType::fromType<QVariantMap>())
        return value->toMap();
    if (!value || value->metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    QVariantMap properties;
    value->value<QDBusArgument>() >> properties;
    return properties;
}

} // namespace tamb
