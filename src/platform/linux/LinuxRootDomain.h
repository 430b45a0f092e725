#pragma once

#include "platform/RootDomain.h"
#include "platform/linux/BusName.h"
#include "platform/linux/SystemBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

namespace tamb {

// The lid as systemd-logind sees it; the ACPI lid button when logind does not answer. logind is
// asked without waiting: a question gives the last answer while the next one is on its way.
class LinuxRootDomain : public QObject, public RootDomain {
    Q_OBJECT

public:
    explicit LinuxRootDomain(QDBusConnection systemBus, QString lidDir = QStringLiteral("/proc/acpi/button/lid"));
    // Asks logind on `systemBus`'s connection, whichever it is at the time.
    explicit LinuxRootDomain(std::shared_ptr<SystemBus> systemBus,
                             QString lidDir = QStringLiteral("/proc/acpi/button/lid"));

    bool rootDomainFlag(const std::string &name) override;
    void refreshFlags(std::function<void()> done) override;

private Q_SLOTS:
    // `message` tells who sent it: only logind's own word on the lid is taken.
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated,
                           const QDBusMessage &message);

private:
    // Takes logind's announcements on the bus's current connection.
    void listen();
    bool lidClosed();
    // What the lid reads as without asking anyone.
    bool lidKnownNow();
    void askLogindForLid();
    bool lidClosedFromButton();

    std::shared_ptr<SystemBus> systemBus_;
    QDBusConnection bus_;
    QString lidDir_;
    std::unique_ptr<BusName> logind_;
    // Where logind announces each change of the lid, its answer is kept until then, or until logind
    // itself changes. `lidFromLogind_` empty while known: logind has no lid to tell of.
    bool lidKnown_ = false;
    // Whether logind has announced a change of the lid: before version 256 it never does, and its
    // answer then holds for one question only.
    bool lidAnnounced_ = false;
    std::optional<bool> lidFromLogind_;
    bool askingForLid_ = false;
    // Counts logind's lid announcements taken in: an answer to a question asked before the last of
    // them is older than what it announced, and must not overwrite it.
    uint64_t lidAnnouncements_ = 0;
    // As of the last refreshFlags(); none when logind did not tell.
    std::optional<bool> closedLidSleeps_;
};

} // namespace tamb
