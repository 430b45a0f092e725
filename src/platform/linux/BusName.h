#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

namespace tamb {

// Whether a well-known name on a bus has an owner, kept from the bus's own announcements
// (NameOwnerChanged): a service known to be absent costs no call until its name appears, and
// whatever a service granted can be told when the connection that granted it goes.
class BusName : public QObject {
    Q_OBJECT

public:
    BusName(QDBusConnection bus, QString name, QObject *parent = nullptr);

    const QString &name() const { return name_; }
    // The unique name of the name's owner, as last learnt; empty while unknown or unowned.
    const QString &owner() const { return owner_; }

    // False while the name is known to have no owner and the bus would not start its service, and
    // without a bus. Never waits: the bus daemon is asked in the background (first when this is
    // made, again while its answer is missing), and until it has answered the name counts as one
    // that may answer, since a call to a name that is not there costs no more than the service's own
    // bounded wait, which nobody waits for either.
    bool mayAnswer();
    // The bus has said whether the name has an owner (or a later announcement or reply has).
    bool isOwnerKnown() const { return owned_ != Known::unknown; }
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
    enum class Known { unknown, yes, no };

    void askBus();
    void askBus(const QString &method, const QVariantList &arguments, bool &asking,
                std::function<void(const QDBusMessage &)> answered);

    QDBusConnection bus_;
    QString name_;
    Known owned_ = Known::unknown;
    QString owner_;
    Known activatable_ = Known::unknown;
    bool askingOwner_ = false;
    bool askingActivatable_ = false;
};

} // namespace tamb
