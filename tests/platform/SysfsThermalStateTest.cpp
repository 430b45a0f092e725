/*
 * Tests that SysfsThermalState derives a ThermalLevel from the trip points under a thermal root.
 * Fixture trees check the level read once. A zone built in a temporary directory checks that
 * polling calls onChange only when the level moves. The helpers build fixture paths and rewrite a
 * zone's temp file between polls.
 */
#include "platform/linux/SysfsThermalState.h"

#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamb;
using namespace std::chrono_literals;

namespace {

std::string fixture(const char *name)
{
    // Fixture trees live in a thermal subdirectory of the compile-time fixtures root.
    return std::string(TAMB_FIXTURES) + "/thermal/" + name;
}

void writeTemperature(const QString &zone, int milliCelsius)
{
    QFile file(zone + QStringLiteral("/temp"));
    // ASSERT_TRUE in a void helper returns only from the helper, not from the calling test;
    // Truncate keeps a longer earlier value such as 101000 from leaving stray digits.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::number(milliCelsius) + '\n');
}

} // namespace

TEST(SysfsThermalState, LevelFromTripPoints)
{
    const struct {
        const char *tree;
        ThermalLevel level;
    } cases[] = {
        {"cool", ThermalLevel::nominal},      // only an active (fan) trip crossed; parked trips ignored
        {"fair", ThermalLevel::fair},         // past passive
        {"serious", ThermalLevel::serious},   // exactly at hot
        {"critical", ThermalLevel::critical}, // one zone past critical, the other cool
        {"battery-warm", ThermalLevel::fair}, // a cooler zone past its own trip decides
        {"unreadable", ThermalLevel::nominal}, {"does-not-exist", ThermalLevel::nominal},
    };
    for (const auto &c : cases) {
        // Each case builds a fresh instance and reads level() without start(), so no polling is
        // involved.
        SysfsThermalState thermal(fixture(c.tree));
        EXPECT_EQ(thermal.level(), c.level) << c.tree;
    }
    // An empty directory has no zones at all and must also read as nominal.
    QTemporaryDir empty;
    EXPECT_EQ(SysfsThermalState(empty.path().toStdString()).level(), ThermalLevel::nominal);
}

TEST(SysfsThermalState, ReportsOnlyChangesWhilePolling)
{
    QTemporaryDir root;
    const QString zone = root.filePath(QStringLiteral("thermal_zone0"));
    ASSERT_TRUE(QDir().mkpath(zone));
    // Trip points are passive 95000, hot 100000 and critical 105000 millidegrees, so 50000 and
    // 51000 lie below all of them and 101000 lies past hot, which is serious.
    for (const auto &[n, type, temp] : {std::tuple{0, "critical", 105000}, {1, "hot", 100000}, {2, "passive", 95000}}) {
        QFile t(zone + QStringLiteral("/trip_point_%1_type").arg(n));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write(QByteArray(type) + '\n');
        QFile v(zone + QStringLiteral("/trip_point_%1_temp").arg(n));
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write(QByteArray::number(temp) + '\n');
    }
    writeTemperature(zone, 50000);

    // With a 20 ms poll interval, each 100 ms wait covers about five polls.
    SysfsThermalState thermal(root.path().toStdString(), 20ms);
    std::vector<ThermalLevel> reported;
    thermal.onChange = [&](ThermalLevel level) { reported.push_back(level); };
    thermal.start();

    writeTemperature(zone, 51000); // warmer, same level: nothing
    test::processEventsFor(100ms);
    EXPECT_TRUE(reported.empty());

    writeTemperature(zone, 101000);
    ASSERT_TRUE(test::waitFor([&] { return reported.size() == 1; }));
    EXPECT_EQ(reported[0], ThermalLevel::serious);
    writeTemperature(zone, 40000);
    ASSERT_TRUE(test::waitFor([&] { return reported.size() == 2; }));
    EXPECT_EQ(reported[1], ThermalLevel::nominal);
    // The extra wait checks that nominal, once reported, is not reported again on later polls.
    test::processEventsFor(100ms);
    EXPECT_EQ(reported.size(), 2u);
}
