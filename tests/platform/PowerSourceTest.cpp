#include "DesktopMocks.h"
#include "TestBuses.h"
#include "app/PowerMonitor.h"
#include "platform/linux/LinuxPowerSource.h"
#include "platform/linux/SystemBus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamb {
namespace {

using namespace tamb::testing;

QString powerSupplies(const char *fixture)
{
    return QStringLiteral(TAMB_FIXTURES "/power_supply/") + QString::fromLatin1(fixture);
}

struct SysfsCase {
    const char *fixture;
    bool onAC;
    std::optional<int> percent;
};

class PowerSupplyDirectory : public ::testing::TestWithParam<SysfsCase> {};

TEST_P(PowerSupplyDirectory, GivesTheMainsFlagAndTheChargeWithoutUPower)
{
    const SysfsCase &c = GetParam();
    LinuxPowerSource source(systemBus(), powerSupplies(c.fixture));
    EXPECT_EQ(source.readOnAC(), c.onAC);
    EXPECT_EQ(source.readBatteryPercent(), c.percent);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PowerSupplyDirectory,
    ::testing::Values(SysfsCase{"mains-only", true, std::nullopt},
                      // 5 of 7 is 71.4 %: truncated.
                      SysfsCase{"battery-energy", false, 71}, SysfsCase{"battery-charge", true, 57},
                      SysfsCase{"full-zero", false, std::nullopt}, SysfsCase{"full-zero-then-second", false, 50},
                      // A mouse's battery neither powers the machine nor counts as its charge.
                      SysfsCase{"device-battery", true, std::nullopt}, SysfsCase{"empty-slot", true, std::nullopt},
                      SysfsCase{"missing", true, std::nullopt}),
    [](const auto &info) {
        std::string name = info.param.fixture;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(PowerSourceOnTheBus, WithoutBusFallsBackToTheDirectoryAndCannotWatch)
{
    LinuxPowerSource source(missingBus(), powerSupplies("battery-energy"));
    EXPECT_FALSE(source.readOnAC());
    EXPECT_EQ(source.readBatteryPercent(), 71);
    EXPECT_FALSE(source.watch([] {}));

    LinuxPowerSource nothing(missingBus(), powerSupplies("missing"));
    EXPECT_TRUE(nothing.readOnAC());
    EXPECT_EQ(nothing.readBatteryPercent(), std::nullopt);
}

// UPower is never waited for: what it tells arrives later, and a read gives the last facts it told.
template<typename Read, typename Value>
::testing::AssertionResult comesTo(Read read, const Value &expected)
{
    if (waitUntil([&] { return read() == expected; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still " << ::testing::PrintToString(read()) << ", not "
                                         << ::testing::PrintToString(expected);
}

class UPowerTest : public ::testing::Test {
protected:
    void SetUp() override { upower = startUPower(); }

    QString addBattery(const QString &name, double percent)
    {
        return upower->mock("AddDischargingBattery", {name, "Battery " + name, percent, qlonglong(3600)})
            .arguments()
            .value(0)
            .toString();
    }
    void setOnBattery(bool onBattery)
    {
        upower->mock("UpdateProperties", {"org.freedesktop.UPower", QVariantMap{{"OnBattery", onBattery}}});
    }
    void setDevice(const QString &path, const QVariantMap &properties)
    {
        upower->mock("UpdateProperties", {"org.freedesktop.UPower.Device", properties}, path);
    }

    std::unique_ptr<MockService> upower;
};

TEST_F(UPowerTest, AnswersBeforeTheDirectory)
{
    // The directory says battery at 71 %: so it reads until UPower answers, and then UPower decides.
    LinuxPowerSource source(systemBus(), powerSupplies("battery-energy"));
    const auto onAC = [&] { return source.readOnAC(); };
    const auto percent = [&] { return source.readBatteryPercent(); };
    EXPECT_FALSE(source.readOnAC());
    EXPECT_EQ(source.readBatteryPercent(), 71);
    EXPECT_TRUE(comesTo(onAC, true));
    EXPECT_TRUE(comesTo(percent, std::nullopt));
    EXPECT_TRUE(source.announcesChanges());

    upower->mock("AddAC", {"mock_ac", "Mains"});
    const QString battery = addBattery("mock_BAT", 30.0);
    setOnBattery(true);
    EXPECT_TRUE(comesTo(onAC, false));
    EXPECT_TRUE(comesTo(percent, 30));

    // Energy decides over the rounded percentage; an exact ratio is not lost to rounding.
    setDevice(battery, {{"Energy", 41.3}, {"EnergyFull", 59.0}, {"Percentage", 70.0}});
    EXPECT_TRUE(comesTo(percent, 70));
    setDevice(battery, {{"Energy", 41.29}});
    EXPECT_TRUE(comesTo(percent, 69));
    // Without a full energy, the percentage.
    setDevice(battery, {{"EnergyFull", 0.0}, {"Percentage", 12.9}});
    EXPECT_TRUE(comesTo(percent, 12));
}

TEST_F(UPowerTest, PeripheralBatteriesDoNotCount)
{
    const QString mouse = addBattery("mouse", 80.0);
    setDevice(mouse, {{"PowerSupply", false}});
    // The directory's 71 % stands only until UPower answers that no battery powers the machine.
    LinuxPowerSource source(systemBus(), powerSupplies("battery-energy"));
    const auto percent = [&] { return source.readBatteryPercent(); };
    EXPECT_TRUE(comesTo(percent, std::nullopt));
    addBattery("BAT0", 55.0);
    EXPECT_TRUE(comesTo(percent, 55));
}

TEST_F(UPowerTest, OnlyAMainsFlipReachesOnChange)
{
    const QString battery = addBattery("mock_BAT", 50.0);
    LinuxPowerSource source(systemBus(), powerSupplies("missing"));
    PowerMonitor monitor(source);
    std::vector<bool> flips;
    monitor.onChange = [&](bool onAC) { flips.push_back(onAC); };
    monitor.start();
    EXPECT_TRUE(monitor.onAC());
    ASSERT_TRUE(comesTo([&] { return monitor.batteryPercent(); }, 50));

    setDevice(battery, {{"Energy", 45.0}, {"Percentage", 45.0}});
    ASSERT_TRUE(waitUntil([&] { return monitor.batteryPercent() == 45; }));
    EXPECT_TRUE(flips.empty());

    setOnBattery(true);
    ASSERT_TRUE(waitUntil([&] { return !flips.empty(); }));
    EXPECT_EQ(flips, std::vector<bool>{false});
    EXPECT_FALSE(monitor.onAC());

    setOnBattery(false);
    ASSERT_TRUE(waitUntil([&] { return flips.size() == 2; }));
    EXPECT_EQ(flips, (std::vector<bool>{false, true}));
}

// Without UPower the directory is all there is, and nothing announces its changes: a refresh reads it
// again, so a switch to battery is seen.
TEST(PowerSourceOnTheBus, WithoutUPowerARefreshSeesTheSwitchToBattery)
{
    QTemporaryDir dir;
    const QString supplies = dir.filePath(QStringLiteral("power_supply"));
    for (const char *name :
         {"AC/online", "AC/type", "BAT0/energy_now", "BAT0/present", "BAT0/energy_full", "BAT0/scope", "BAT0/type"}) {
        QDir().mkpath(QFileInfo(supplies + '/' + name).absolutePath());
        ASSERT_TRUE(QFile::copy(powerSupplies("battery-energy") + '/' + name, supplies + '/' + name));
        QFile::setPermissions(supplies + '/' + name, QFile::ReadOwner | QFile::WriteOwner);
    }
    const auto setOnline = [&](const char *value) {
        QFile file(supplies + QStringLiteral("/AC/online"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(value);
    };
    setOnline("1");

    LinuxPowerSource source(systemBus(), supplies);
    PowerMonitor monitor(source);
    std::vector<bool> flips;
    monitor.onChange = [&](bool onAC) { flips.push_back(onAC); };
    monitor.start();
    EXPECT_TRUE(monitor.onAC());
    EXPECT_FALSE(source.announcesChanges());

    setOnline("0");
    monitor.refresh();
    EXPECT_EQ(flips, std::vector<bool>{false});
    EXPECT_EQ(monitor.batteryPercent(), 71);
}

TEST(PowerSourceOnTheBus, UPowerGoingAwayIsNoticedAndTheDirectoryTakesOver)
{
    auto upower = startUPower();
    LinuxPowerSource source(systemBus(), powerSupplies("battery-energy"));
    PowerMonitor monitor(source);
    std::vector<bool> flips;
    monitor.onChange = [&](bool onAC) { flips.push_back(onAC); };
    monitor.start();
    // The directory's battery until UPower tells of mains.
    EXPECT_FALSE(monitor.onAC());
    ASSERT_TRUE(waitUntil([&] { return monitor.onAC(); }));
    flips.clear();

    upower.reset();
    ASSERT_TRUE(waitUntil([&] { return !flips.empty(); }));
    EXPECT_EQ(flips, std::vector<bool>{false});
    EXPECT_EQ(monitor.batteryPercent(), 71);
}

// The system bus restarts, UPower with it: while it is away the directory speaks, and once it is back
// UPower is asked on the new connection at once and heard there, so unplugging afterwards is seen.
TEST(PowerSourceOnTheBus, AfterASystemBusRestartUnpluggingIsSeen)
{
    RestartingSystemBus system({QStringLiteral("upower")});
    system.start();
    auto bus = std::make_shared<SystemBus>(system.connect(), system.address());
    LinuxPowerSource source(bus, powerSupplies("battery-energy"));
    PowerMonitor monitor(source);
    monitor.start();
    const auto onAC = [&] { return monitor.onAC(); };
    const auto setOnBattery = [&](bool onBattery) {
        system.mock(QStringLiteral("upower"), QStringLiteral("UpdateProperties"),
                    {"org.freedesktop.UPower", QVariantMap{{"OnBattery", onBattery}}});
    };
    ASSERT_TRUE(comesTo(onAC, true));

    system.stop();
    ASSERT_TRUE(comesTo(onAC, false));
    EXPECT_EQ(monitor.batteryPercent(), 71);
    EXPECT_FALSE(source.announcesChanges());

    system.start();
    ASSERT_TRUE(comesTo(onAC, true));
    setOnBattery(true);
    EXPECT_TRUE(comesTo(onAC, false));
    setOnBattery(false);
    EXPECT_TRUE(comesTo(onAC, true));
    EXPECT_TRUE(source.announcesChanges());
}

// A UPower that owns its name and never answers holds nothing up: the directory's facts serve meanwhile,
// and UPower's arrive once a UPower answers.
TEST(PowerSourceOnTheBus, AHungUPowerLeavesTheLoopFree)
{
    auto hung = MockService::hung(Bus::System, QStringLiteral("org.freedesktop.UPower"));
    LinuxPowerSource source(systemBus(), powerSupplies("battery-energy"));
    QElapsedTimer clock;
    clock.start();
    PowerMonitor monitor(source);
    std::vector<bool> flips;
    monitor.onChange = [&](bool onAC) { flips.push_back(onAC); };
    monitor.start();
    // A timer that fires on time shows the loop free while the heartbeat asks the hung service.
    QTimer tick;
    std::vector<qint64> ticks;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ticks.push_back(clock.elapsed());
        monitor.refresh();
    });
    tick.start(100);
    ASSERT_TRUE(waitUntil([&] { return ticks.size() >= 5; }));
    tick.stop();
    // Each pass once waited out the bus timeout for the mains flag, then for the device list.
    EXPECT_LT(ticks.back(), 1500) << "the first tick came at " << ticks.front() << " ms";
    EXPECT_FALSE(monitor.onAC());
    EXPECT_EQ(monitor.batteryPercent(), 71);

    hung.reset();
    auto upower = startUPower();
    upower->mock("AddAC", {"mock_ac", "Mains"});
    upower->mock("AddDischargingBattery", {"mock_BAT", "Battery", 40.0, qlonglong(3600)});
    ASSERT_TRUE(waitUntil([&] { return monitor.onAC(); }));
    EXPECT_EQ(flips, std::vector<bool>{true});
    ASSERT_TRUE(waitUntil([&] {
        monitor.refresh();
        return monitor.batteryPercent() == 40;
    }));
}

} // namespace
} // namespace tamb
