#include "LinuxPowerSource.h"

#include "DBusProperties.h"
#include "Sysfs.h"
#include "upower_proxy.h"

#include <cmath>
#include <vector>

namespace tamb {

namespace {

const QString kUPowerService = QStringLiteral("org.freedesktop.UPower");
const QString kUPowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
constexpr uint kUPowerBatteryType = 2;

// One entry of the power-supply class directory.
struct Supply {
    QString dir;

    std::optional<QString> attribute(const char *name) const { return sysfs::readText(dir + '/' + name); }
    std::optional<long long> number(const char *name) const { return sysfs::readInteger(dir + '/' + name); }

    // Batteries of connected devices (mice, headsets) report scope "Device"; they do not power
    // the machine. A battery slot reports present 0 when empty.
    bool powersMachine() const { return attribute("scope") != "Device" && attribute("present") != "0"; }
    bool is(const char *type) const { return attribute("type") == type && powersMachine(); }

    std::optional<int> percent() const
    {
        for (const auto &[now, full] : {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
            const std::optional<long long> current = number(now);
            const std::optional<long long> capacity = number(full);
            if (current && capacity && *capacity >= 1)
                return static_cast<int>(*current * 100 / *capacity);
        }
        return std::nullopt;
    }
};

std::vector<Supply> supplies(const QString &dir)
{
    std::vector<Supply> found;
    for (const QString &name : sysfs::entries(dir, QStringLiteral("*")))
        found.push_back({dir + '/' + name});
    return found;
}

bool sysfsOnAC(const QString &dir)
{
    bool battery = false;
    for (const Supply &supply : supplies(dir)) {
        if (supply.is("Mains") && supply.attribute("online") == "1")
            return true;
        battery = battery || supply.is("Battery");
    }
    return !battery;
}

std::optional<int> sysfsBatteryPercent(const QString &dir)
{
    for (const Supply &supply : supplies(dir)) {
        if (!supply.is("Battery"))
            continue;
        if (std::optional<int> percent = supply.percent())
            return percent;
    }
    return std::nullopt;
}

// A UPower device counts when it is a battery that powers the machine and is present.
std::optional<int> upowerDevicePercent(const QVariantMap &device)
{
    if (device.value(QStringLiteral("Type")).toUInt() != kUPowerBatteryType
        || !device.value(QStringLiteral("PowerSupply")).toBool()
        || !device.value(QStringLiteral("IsPresent"), true).toBool())
        return std::nullopt;
    const double energy = device.value(QStringLiteral("Energy")).toDouble();
    const double full = device.value(QStringLiteral("EnergyFull")).toDouble();
    // The small allowance keeps an exact ratio that doubles miss by a hair from losing a percent.
    if (full > 0)
        return static_cast<int>(std::trunc(energy * 100 / full + 1e-9));
    if (device.contains(QStringLiteral("Percentage")))
        return static_cast<int>(std::trunc(device.value(QStringLiteral("Percentage")).toDouble() + 1e-9));
    return std::nullopt;
}

} // namespace

LinuxPowerSource::LinuxPowerSource(QDBusConnection systemBus, QString powerSupplyDir)
    : bus_(std::move(systemBus)), powerSupplyDir_(std::move(powerSupplyDir)), upower_(bus_, kUPowerService)
{
}

bool LinuxPowerSource::readOnAC()
{
    upower_.catchUp();
    std::optional<bool> onBattery;
    if (upower_.mayAnswer()) {
        const PropertyReply read =
            readProperty(bus_, {kUPowerService, kUPowerPath, kUPowerService}, QStringLiteral("OnBattery"));
        upower_.learn(read.reply);
        if (read.value && read.value->metaType() == QMetaType::fromType<bool>())
            onBattery = read.value->toBool();
    }
    readFromDirectory_ = !onBattery;
    if (onBattery)
        return !*onBattery;
    return sysfsOnAC(powerSupplyDir_);
}

std::optional<int> LinuxPowerSource::readBatteryPercent()
{
    upower_.catchUp();
    if (!upower_.mayAnswer())
        return sysfsBatteryPercent(powerSupplyDir_);
    UPowerProxy upower(kUPowerService, kUPowerPath, bus_);
    upower.setTimeout(kBusTimeoutMs);
    QDBusPendingReply<QList<QDBusObjectPath>> devices = upower.EnumerateDevices();
    devices.waitForFinished();
    upower_.learn(devices.reply());
    if (!devices.isValid())
        return sysfsBatteryPercent(powerSupplyDir_);
    for (const QDBusObjectPath &device : devices.value()) {
        std::optional<QVariantMap> properties = getAllProperties(bus_, {kUPowerService, device.path(), kDeviceInterface});
        if (!properties)
            continue;
        if (std::optional<int> percent = upowerDevicePercent(*properties))
            return percent;
    }
    return std::nullopt;
}

bool LinuxPowerSource::watch(std::function<void()> changed)
{
    changed_ = std::move(changed);
    if (!bus_.isConnected())
        return false;
    if (watching_)
        return true;
    watching_ = true;
    // UPower's own properties and each device's arrive as PropertiesChanged on their own paths;
    // the service coming or going changes where the answers come from.
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    bus_.connect(kUPowerService, QString(), properties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(sourcesChanged()));
    bus_.connect(kUPowerService, kUPowerPath, kUPowerService, QStringLiteral("DeviceAdded"), this,
                 SLOT(sourcesChanged()));
    bus_.connect(kUPowerService, kUPowerPath, kUPowerService, QStringLiteral("DeviceRemoved"), this,
                 SLOT(sourcesChanged()));
    // Queued: a read that takes in the owner's change first must not run the owner's handler inside it.
    connect(&upower_, &BusName::appeared, this, &LinuxPowerSource::sourcesChanged, Qt::QueuedConnection);
    connect(&upower_, &BusName::vanished, this, &LinuxPowerSource::sourcesChanged, Qt::QueuedConnection);
    return true;
}

void LinuxPowerSource::sourcesChanged()
{
    if (changed_)
        changed_();
}

} // namespace tamb
