/*
 * Wraps the standard org.freedesktop.DBus.Properties methods Get and GetAll as calls that never
 * block the caller. callLater() sends any message with the shared timeout, and a watcher owned by
 * `context` hands the reply on. readPropertyLater() and readAllPropertiesLater() build the
 * Properties call and unpack its reply before passing it to their own callbacks. Get's value
 * arrives wrapped in a QDBusVariant, and GetAll's map arrives either ready-made or still
 * marshalled.
 */
#include "DBusProperties.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace tamb {

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QDBusMessage propertiesCall(const DBusObject &object, const QString &method, const QVariantList &arguments)
{
    // Addressed to the object's service and path but on the Properties interface; the object's own
    // interface travels as the first argument.
    QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path, kPropertiesInterface, method);
    call.setArguments(arguments);
    return call;
}

void callPropertiesLater(const QDBusConnection &bus, const DBusObject &object, const QString &method,
                         const QVariantList &arguments, QObject *context,
                         std::function<void(const QDBusMessage &)> done)
{
    callLater(bus, propertiesCall(object, method, arguments), context, std::move(done));
}

std::optional<QVariant> firstArgument(const QDBusMessage &reply)
{
    // An error reply, or a reply with no arguments, yields nothing.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first();
}

PropertyReply propertyReply(QDBusMessage reply)
{
    PropertyReply read;
    read.reply = std::move(reply);
    const std::optional<QVariant> value = firstArgument(read.reply);
    // Get answers with a D-Bus variant, which Qt delivers wrapped in a QDBusVariant. Any other
    // type leaves the value empty, but the reply is still kept so answered() can tell why.
    if (value && value->metaType() == QMetaType::fromType<QDBusVariant>())
        read.value = value->value<QDBusVariant>().variant();
    return read;
}

} // namespace

void callLater(const QDBusConnection &bus, const QDBusMessage &call, QObject *context,
               std::function<void(const QDBusMessage &)> done)
{
    if (!bus.isConnected()) {
        // An empty default message stands for the missing bus. Queuing it keeps the callback out
        // of this call, as it is with a real reply.
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(QDBusMessage()); }, Qt::QueuedConnection);
        return;
    }
    // The watcher is parented to `context`, so destroying `context` takes the watcher and its
    // connection with it, and `done` never runs.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kBusTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done = std::move(done)] {
        // deleteLater, because this runs inside the watcher's own signal.
        watcher->deleteLater();
        done(watcher->reply());
    });
}

bool PropertyReply::answered() const
{
    // Errors made up on this side of the bus (a timeout, a lost connection) carry no sender.
    return reply.type() == QDBusMessage::ReplyMessage
        || (reply.type() == QDBusMessage::ErrorMessage && !reply.service().isEmpty());
}

void readPropertyLater(const QDBusConnection &bus, const DBusObject &object, const QString &name, QObject *context,
                       std::function<void(const PropertyReply &)> done)
{
    callPropertiesLater(bus, object, QStringLiteral("Get"), {object.interface, name}, context,
                        [done = std::move(done)](const QDBusMessage &reply) { done(propertyReply(reply)); });
}

std::optional<QVariantMap> allProperties(const QDBusMessage &reply)
{
    std::optional<QVariant> value = firstArgument(reply);
    // Qt may have demarshalled the a{sv} already. Otherwise it is still a QDBusArgument and is
    // streamed into the map.
    if (value && value->metaType() == QMetaType::fromType<QVariantMap>())
        return value->toMap();
    if (!value || value->metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    QVariantMap properties;
    value->value<QDBusArgument>() >> properties;
    return properties;
}

void readAllPropertiesLater(const QDBusConnection &bus, const DBusObject &object, QObject *context,
                            std::function<void(const std::optional<QVariantMap> &)> done)
{
    callPropertiesLater(bus, object, QStringLiteral("GetAll"), {object.interface}, context,
                        [done = std::move(done)](const QDBusMessage &reply) { done(allProperties(reply)); });
}

} // namespace tamb
