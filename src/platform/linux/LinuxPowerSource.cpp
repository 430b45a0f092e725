#include "LinuxPowerSource.h"

#include "DBusProperties.h"
#include "Sysfs.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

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
        for (const auto &[now, full] :
             {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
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
    : LinuxPowerSource(std::make_shared<SystemBus>(std::move(systemBus)), std::move(powerSupplyDir))
{
}

LinuxPowerSource::LinuxPowerSource(std::shared_ptr<SystemBus> systemBus, QString powerSupplyDir)
    : systemBus_(std::move(systemBus)), bus_(systemBus_->connection()), powerSupplyDir_(std::move(powerSupplyDir)),
      upower_(std::make_unique<BusName>(bus_, kUPowerService)), rounds_(std::make_unique<QObject>())
{
    // A lost bus tells no UPower change: the directory speaks until UPower answers on the new one.
    connect(systemBus_.get(), &SystemBus::lost, this, &LinuxPowerSource::upowerChanged);
    connect(systemBus_.get(), &SystemBus::replaced, this, &LinuxPowerSource::followBus);
}

void LinuxPowerSource::followBus()
{
    bus_ = systemBus_->connection();
    rounds_ = std::make_unique<QObject>();
    asking_ = false;
    askAgain_ = false;
    upower_ = std::make_unique<BusName>(bus_, kUPowerService);
    if (watching_ || changed_)
        subscribe();
    upowerChanged();
}

bool LinuxPowerSource::readOnAC()
{
    askUPowerUnlessCurrent();
    readFromDirectory_ = !onBattery_;
    return facts().onAC;
}

std::optional<int> LinuxPowerSource::readBatteryPercent()
{
    askUPowerUnlessCurrent();
    return facts().batteryPercent;
}

LinuxPowerSource::Facts LinuxPowerSource::facts() const
{
    return {onBattery_ ? !*onBattery_ : sysfsOnAC(powerSupplyDir_),
            batteryPercent_ ? *batteryPercent_ : sysfsBatteryPercent(powerSupplyDir_)};
}

void LinuxPowerSource::askUPowerUnlessCurrent()
{
    upower_->catchUp();
    if (!upower_->mayAnswer()) {
        forgetUPower();
        return;
    }
    if (!current_)
        askUPower();
}

void LinuxPowerSource::forgetUPower()
{
    onBattery_.reset();
    batteryPercent_.reset();
    current_ = false;
}

// UPower answers when it answers: the facts stay as last known until then, and a round that changes
// them is told like any other change. A question asked during a round asks again after it, since
// the round may have read the facts before the change it was asked for.
void LinuxPowerSource::askUPower()
{
    if (asking_) {
        askAgain_ = true;
        return;
    }
    asking_ = true;
    askAgain_ = false;
    readPropertyLater(bus_, {kUPowerService, kUPowerPath, kUPowerService}, QStringLiteral("OnBattery"), rounds_.get(),
                      [this](const PropertyReply &read) {
                          upower_->learn(read.reply);
                          std::optional<bool> onBattery;
                          if (read.value && read.value->metaType() == QMetaType::fromType<bool>())
                              onBattery = read.value->toBool();
                          // A UPower that does not answer in time is not asked for its devices too.
                          if (!read.answered())
                              return finishRound(onBattery, std::nullopt);
                          askForDevices(onBattery);
                      });
}

void LinuxPowerSource::askForDevices(std::optional<bool> onBattery)
{
    // A message rather than the generated proxy: a proxy, when made, asks the bus daemon who owns
    // its name and waits for the answer, up to 25 s from a stopped daemon.
    const QDBusMessage enumerate =
        QDBusMessage::createMethodCall(kUPowerService, kUPowerPath, kUPowerService, QStringLiteral("EnumerateDevices"));
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(enumerate, kBusTimeoutMs), rounds_.get());
    connect(watcher, &QDBusPendingCallWatcher::finished, rounds_.get(), [this, watcher, onBattery] {
        watcher->deleteLater();
        const QDBusPendingReply<QList<QDBusObjectPath>> devices = *watcher;
        upower_->learn(devices.reply());
        if (!devices.isValid())
            return finishRound(onBattery, std::nullopt);
        askDevice(onBattery, devices.value(), 0);
    });
}

// The devices are asked one after another; the first battery that powers the machine gives the charge.
void LinuxPowerSource::askDevice(std::optional<bool> onBattery, const QList<QDBusObjectPath> &devices, qsizetype index)
{
    if (index >= devices.size())
        return finishRound(onBattery, std::optional<int>());
    const QString path = devices.at(index).path();
    const auto answered = [this, onBattery, devices, index](const std::optional<QVariantMap> &properties) {
        if (std::optional<int> percent = properties ? upowerDevicePercent(*properties) : std::nullopt)
            return finishRound(onBattery, percent);
        askDevice(onBattery, devices, index + 1);
    };
    readAllPropertiesLater(bus_, {kUPowerService, path, kDeviceInterface}, rounds_.get(), answered);
}

void LinuxPowerSource::finishRound(std::optional<bool> onBattery, std::optional<std::optional<int>> batteryPercent)
{
    asking_ = false;
    const Facts before = facts();
    onBattery_ = onBattery;
    batteryPercent_ = batteryPercent;
    // While UPower announces its changes, its answer stays true until the next announcement.
    current_ = watching_ && onBattery_ && !askAgain_;
    if (askAgain_)
        askUPower();
    if (facts() != before)
        sourcesChanged();
}

bool LinuxPowerSource::watch(std::function<void()> changed)
{
    changed_ = std::move(changed);
    if (!watching_ && bus_.isConnected())
        subscribe();
    return watching_;
}

void LinuxPowerSource::subscribe()
{
    watching_ = true;
    // UPower's own properties and each device's arrive as PropertiesChanged on their own paths;
    // the service coming or going changes where the answers come from. Matched by what they say
    // rather than by who sends them: a hook on a well-known name makes the connection ask the bus
    // daemon for the name's owner and wait for the answer, up to 25 s from a stopped daemon. A
    // signal sent by another only makes UPower be asked again.
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    for (const QString &interface : {kUPowerService, kDeviceInterface})
        bus_.connect(QString(), QString(), properties, QStringLiteral("PropertiesChanged"), {interface}, QString(),
                     this, SLOT(upowerChanged()));
    for (const QString &signal : {QStringLiteral("DeviceAdded"), QStringLiteral("DeviceRemoved")})
        bus_.connect(QString(), kUPowerPath, kUPowerService, signal, this, SLOT(upowerChanged()));
    // Queued: a read that takes in the owner's change first must not run the owner's handler inside it.
    connect(upower_.get(), &BusName::appeared, this, &LinuxPowerSource::upowerChanged, Qt::QueuedConnection);
    connect(upower_.get(), &BusName::vanished, this, &LinuxPowerSource::upowerChanged, Qt::QueuedConnection);
}

void LinuxPowerSource::upowerChanged()
{
    current_ = false;
    upower_->catchUp();
    if (upower_->mayAnswer()) {
        askUPower();
        return;
    }
    const Facts before = facts();
    forgetUPower();
    if (facts() != before)
        sourcesChanged();
}

void LinuxPowerSource::sourcesChanged()
{
    if (changed_)
        changed_();
}

} // namespace tamb
