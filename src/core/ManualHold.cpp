#include "Policy.h"

#include <algorithm>

namespace tamb::ManualHold {

std::vector<std::optional<Duration>> stops(bool onAC)
{
    static constexpr Duration minutes[] = {15, 30, 45, 60, 90, 120, 180, 240, 360, 480};
    std::vector<std::optional<Duration>> result;
    for (Duration m : minutes)
        result.emplace_back(m * 60);
    // An open-ended hold on battery would drain it; there the longest stop is the end.
    if (onAC)
        result.emplace_back(std::nullopt);
    return result;
}

Date expiry(Date date, bool onAC, Date now)
{
    if (!onAC && date.isDistantFuture())
        return now + batteryCap;
    return date;
}

Date extended(Date date, Duration by, Date now)
{
    if (date.isDistantFuture())
        return date;
    return std::max(date, now) + by;
}

} // namespace tamb::ManualHold
