#pragma once

#include "platform/PowerSource.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

namespace tamb {

// UPower on the system bus; without it, the kernel's power-supply class directory.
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
    QDBusServiceWatcher *serviceWatcher_ = nullptr;
    bool readFromDirectory_ = false;
};

} // namespace tamb
