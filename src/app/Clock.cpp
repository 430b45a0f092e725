/*
 * Gives the system wall clock as fractional seconds since the epoch.
 */
#include "Clock.h"

#include <QDateTime>

namespace tamb {

Date SystemClock::now() const
{
    return Date(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

} // namespace tamb
