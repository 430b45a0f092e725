/*
 * Caches the source's mains flag and battery charge, rereads both on each notification or
 * heartbeat, and reports only flips of the mains flag.
 */
#include "PowerMonitor.h"

namespace tamb {

PowerMonitor::PowerMonitor(PowerSource &source)
    : source_(source), onAC_(source.readOnAC()), batteryPercent_(source.readBatteryPercent())
{
}

PowerMonitor::~PowerMonitor()
{
    // Hands the source an empty callback in place of the one that captures this.
    source_.watch({});
}

void PowerMonitor::start()
{
    source_.watch([this] { sourcesChanged(); });
}

void PowerMonitor::refresh()
{
    if (!source_.announcesChanges())
        sourcesChanged();
}

void PowerMonitor::sourcesChanged()
{
    const bool onAC = source_.readOnAC();
    batteryPercent_ = source_.readBatteryPercent();
    if (onAC == onAC_)
        return;
    onAC_ = onAC;
    if (onChange)
        onChange(onAC);
}

} // namespace tamb
