#pragma once

namespace tamb {

// Durations are seconds as doubles throughout the core.
using Duration = double;

// An absolute time: seconds since the Unix epoch. A plain double, not a std::chrono time point,
// because the distant future below does not fit into a nanosecond clock.
struct Date {
    double seconds = 0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceEpoch) : seconds(secondsSinceEpoch) {}

    // The fixed far-future date that stands for "until turned off" (year 4001), recognised by exact
    // equality wherever an open-ended manual hold is handled.
    static constexpr Date distantFuture() { return Date(64092211200.0); }

    constexpr bool isDistantFuture() const { return seconds == distantFuture().seconds; }

    friend constexpr bool operator==(Date, Date) = default;
    // Spelled out rather than <=>: Qt's moc can't parse <compare>, and Date reaches QObject headers.
    friend constexpr bool operator<(Date a, Date b) { return a.seconds < b.seconds; }
    friend constexpr bool operator<=(Date a, Date b) { return a.seconds <= b.seconds; }
    friend constexpr bool operator>(Date a, Date b) { return a.seconds > b.seconds; }
    friend constexpr bool operator>=(Date a, Date b) { return a.seconds >= b.seconds; }

    friend constexpr Date operator+(Date d, Duration s) { return Date(d.seconds + s); }
    friend constexpr Date operator-(Date d, Duration s) { return Date(d.seconds - s); }
    friend constexpr Duration operator-(Date a, Date b) { return a.seconds - b.seconds; }
};

} // namespace tamb
