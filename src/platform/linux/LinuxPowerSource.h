#pragma once

#include "platform/PowerSource.h"
#include "platform/linux/BusName.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tamb {

// UPower on the system bus; without it, the kernel's power-supply class directory. UPower is not
// asked while it is known to be absent, until its name appears. UPower is never waited for: a read
// gives the last facts UPower told (the directory's until it has told any) and asks it afresh.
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
    // UPower announced a change, or its name changed hands.
    void upowerChanged();

private:
    struct Facts {
        bool onAC;
        std::optional<int> batteryPercent;
        bool operator==(const Facts &) const = default;
    };
    Facts facts() const;
    void sourcesChanged();
    void askUPowerUnlessCurrent();
    void forgetUPower();
    void askUPower();
    void askForDevices(std::optional<bool> onBattery);
    void askDevice(std::optional<bool> onBattery, const QList<QDBusObjectPath> &devices, qsizetype index);
    // `batteryPercent` empty: UPower gave no device list; holding none: no battery among its devices.
    void finishRound(std::optional<bool> onBattery, std::optional<std::optional<int>> batteryPercent);

    QDBusConnection bus_;
    QString powerSupplyDir_;
    std::function<void()> changed_;
    BusName upower_;
    bool watching_ = false;
    bool readFromDirectory_ = false;
    // UPower's last answers; empty where it gave none, and then the directory's facts stand.
    std::optional<bool> onBattery_;
    std::optional<std::optional<int>> batteryPercent_;
    // UPower's answers need no asking again until it announces a change.
    bool current_ = false;
    bool asking_ = false;
    bool askAgain_ = false;
};

} // namespace tamb
