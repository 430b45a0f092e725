/*
 * Works out the worst thermal level over every thermal_zone* directory under the root. For each
 * zone, the current temperature is compared with each trip point typed critical, hot or passive,
 * and the most severe trip crossed sets that zone's level. start() records a baseline and starts
 * the timer; each tick, poll() reads all zones again and calls onChange only when the overall
 * level differs from the last one seen.
 */
#include "platform/linux/SysfsThermalState.h"

#include "platform/linux/Sysfs.h"

#include <algorithm>

namespace tamb {

namespace {

std::optional<ThermalLevel> levelOfTripType(const QString &type)
{
    if (type == QLatin1String("critical"))
        return ThermalLevel::critical;
    if (type == QLatin1String("hot"))
        return ThermalLevel::serious;
    if (type == QLatin1String("passive"))
        return ThermalLevel::fair;
    return std::nullopt; // "active" trips only start fans
}

ThermalLevel zoneLevel(const QString &zone)
{
    ThermalLevel level = ThermalLevel::nominal;
    const auto temperature = sysfs::readInteger(zone + QStringLiteral("/temp"));
    // A zone whose temperature cannot be read counts as nominal.
    if (!temperature)
        return level;
    for (const QString &entry : sysfs::entries(zone, QStringLiteral("trip_point_*_type"))) {
        // chopped(4) drops "type": "trip_point_0_type" becomes "trip_point_0_", so the temperature
        // is read from "trip_point_0_temp".
        const QString prefix = zone + u'/' + entry.chopped(4); // "trip_point_N_"
        const auto type = sysfs::readText(zone + u'/' + entry);
        const auto tripLevel = type ? levelOfTripType(*type) : std::nullopt;
        const auto tripTemperature = sysfs::readInteger(prefix + QStringLiteral("temp"));
        // Drivers park unused trips at zero or far below it (-273 °C, INT_MIN): never crossed.
        if (!tripLevel || !tripTemperature || *tripTemperature <= 0)
            continue;
        // Example: a temperature of 95000 against a "hot" trip at 90000 raises the zone to
        // serious, unless a higher trip was already crossed.
        if (*temperature >= *tripTemperature)
            level = std::max(level, *tripLevel);
    }
    return level;
}

} // namespace

SysfsThermalState::SysfsThermalState(const std::string &thermalRoot, std::chrono::milliseconds interval)
    : m_root(QString::fromStdString(thermalRoot))
{
    m_timer.setInterval(interval);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
}

ThermalLevel SysfsThermalState::level()
{
    ThermalLevel level = ThermalLevel::nominal;
    for (const QString &zone : sysfs::entries(m_root, QStringLiteral("thermal_zone*")))
        level = std::max(level, zoneLevel(m_root + u'/' + zone));
    return level;
}

void SysfsThermalState::start()
{
    // The baseline is taken before the first tick, so onChange reports only changes from the level
    // at start.
    m_last = level();
    m_timer.start();
}

void SysfsThermalState::poll()
{
    const ThermalLevel now = level();
    if (now == m_last)
        return;
    m_last = now;
    if (onChange)
        onChange(now);
}

} // namespace tamb
