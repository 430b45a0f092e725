#pragma once

#include "platform/PowerSource.h"
#include "platform/linux/BusName.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace tamb {

// UPower on the system bus; without it, the kernel's power-supply class directory. UPower is not
// asked while it is known to be absent, until its name appears.
class LinuxPowerSource : public QObject, public PowerSource {
    Q_OBJECT

public:
    explicit LinuxPowerSource(QDBusConnection systemBus,
                              QString powerSupplyDir = QStringLiteral("/sys/class/power_supply"));

    bool readOnAC() override;
    std::optional<int> readBatteryPercent() override;
    bool watch(std::function<void()> changed) override;
    // UPower announces its changes; the power-supply directory does not.
    bool announcesChanges() const override { return !readFromDirectory_; }

private slots:
    void sourcesChanged();

private:
    QDBusConnection bus_;
    QString powerSupplyDir_;
    std::function<void()> changed_;
    BusName upower_;
    bool watching_ = false;
    bool readFromDirectory_ = false;
};

} // namespace tamb
