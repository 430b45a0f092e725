#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace tamb {

// Whether a well-known name on a bus has an owner, kept from the bus's own announcements
// (NameOwnerChanged): a service known to be absent costs no call until its name appears, and
// whatever a service granted can be told when the connection that granted it goes.
class BusName : public QObject {
    Q_OBJECT

public:
    BusName(QDBusConnection bus, QString name, QObject *parent = nullptr);

    const QString &name() const { return name_; }

    // False while the name is known to have no owner and the bus would not start its service, and
    // without a bus. The first question asks the bus; from then on its announcements keep the answer.
    bool mayAnswer();
    // Learns from the reply to a call addressed to the name: the bus's "no such service" means no
    // owner; an answer from the service names its owner.
    void learn(const QDBusMessage &reply);
    // Takes in the owner changes the bus has announced already, so that what is known is never
    // older than a reply received since. Runs only this object's own deliveries.
    void catchUp();

Q_SIGNALS:
    // The name got an owner (a service started, or another took the name over).
    void appeared();
    // `owner` (a unique connection name) no longer owns the name.
    void vanished(const QString &owner);
    // The connection to the bus is gone, and with it everything the name's owner granted over it.
    // Told by whoever finds the connection gone.
    void busLost();

private Q_SLOTS:
    void ownerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    enum class Owner { unknown, present, absent };

    QDBusMessage askBus(const QString &method, const QVariantList &arguments) const;

    QDBusConnection bus_;
    QString name_;
    Owner owner_ = Owner::unknown;
    bool activatable_ = false;
};

} // namespace tamb
