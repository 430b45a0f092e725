#pragma once

#include "platform/RootDomain.h"

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace tamb {

// The lid as systemd-logind sees it; the ACPI lid button when logind does not answer.
class LinuxRootDomain : public RootDomain {
public:
    explicit LinuxRootDomain(QDBusConnection systemBus, QString lidDir = QStringLiteral("/proc/acpi/button/lid"));

    bool rootDomainFlag(const std::string &name) override;

private:
    bool lidClosed();
    bool lidClosedFromButton();
    std::optional<bool> closedLidSleeps();

    QDBusConnection bus_;
    QString lidDir_;
};

} // namespace tamb
