#pragma once

#include "platform/PowerSource.h"
#include "platform/linux/BusName.h"
#include "platform/linux/SystemBus.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tamb {

// UPower on the system bus; without it, the kernel's power-supply class directory. UPower is not
// asked while it is known to be absent, until its name appears. UPower is never waited for: a read
// gives the last facts UPower told (the directory's until it has told any) and asks it afresh. While
// the system bus is lost, the directory's facts stand; once it is back, UPower is asked there at once.
class LinuxPowerSource : public QObject, public PowerSource {
    Q_OBJECT

public:
    explicit LinuxPowerSource(QDBusConnection systemBus,
                              QString powerSupplyDir = QStringLiteral("/sys/class/power_supply"));
    // Asks UPower on `systemBus`'s connection, whichever it is at the time.
    explicit LinuxPowerSource(std::shared_ptr<SystemBus> systemBus,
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
    // Moves to the system bus's current connection and asks UPower there.
    void followBus();
    // Takes UPower's announcements and its name's changes on the current connection.
    void subscribe();
    void sourcesChanged();
    void askUPowerUnlessCurrent();
    void forgetUPower();
    void askUPower();
    void askForDevices(std::optional<bool> onBattery);
    void askDevice(std::optional<bool> onBattery, const QList<QDBusObjectPath> &devices, qsizetype index);
    // `batteryPercent` empty: UPower gave no device list; holding none: no battery among its devices.
    void finishRound(std::optional<bool> onBattery, std::optional<std::optional<int>> batteryPercent);

    std::shared_ptr<SystemBus> systemBus_;
    QDBusConnection bus_;
    QString powerSupplyDir_;
    std::function<void()> changed_;
    std::unique_ptr<BusName> upower_;
    // The context of the questions asked on the current connection: answers from a connection since
    // replaced are dropped with it.
    std::unique_ptr<QObject> rounds_;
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
