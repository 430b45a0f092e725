#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class QObject;

namespace tamb {

// Every call tamb makes on a bus waits at most this long, so a hung or slowly activated service
// cannot stall the engine.
inline constexpr int kBusTimeoutMs = 2000;

struct DBusObject {
    QString service;
    QString path;
    QString interface;
};

// systemd-logind's manager on the system bus.
inline const DBusObject logindManager{QStringLiteral("org.freedesktop.login1"),
                                      QStringLiteral("/org/freedesktop/login1"),
                                      QStringLiteral("org.freedesktop.login1.Manager")};

// Calls without waiting: `done` gets the reply (an empty message without a bus) later on `context`'s
// thread, never inside this call, and not at all once `context` is gone.
void callLater(const QDBusConnection &bus, const QDBusMessage &call, QObject *context,
               std::function<void(const QDBusMessage &)> done);

// One property read afresh with Properties.Get (none when the bus, the service or the property is
// missing), with the reply it came in, which tells who answered, or why nobody did.
struct PropertyReply {
    std::optional<QVariant> value;
    QDBusMessage reply;
    // The service or the bus said why there is no value: asking again would give the same answer
    // until the service changes. Not so for a call that timed out or never left.
    bool answered() const;
};
// Read without waiting, as every call on a bus is: `done` gets the reply later on `context`'s
// thread, never inside this call, and not at all once `context` is gone.
void readPropertyLater(const QDBusConnection &bus, const DBusObject &object, const QString &name, QObject *context,
                       std::function<void(const PropertyReply &)> done);

// The a{sv} a reply carries first (GetAll's, or a service's own), none when it carries no such map.
std::optional<QVariantMap> allProperties(const QDBusMessage &reply);

// All properties of one interface with Properties.GetAll (none on failure), like readPropertyLater().
void readAllPropertiesLater(const QDBusConnection &bus, const DBusObject &object, QObject *context,
                            std::function<void(const std::optional<QVariantMap> &)> done);

} // namespace tamb
