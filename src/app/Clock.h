#pragma once

#include "core/Date.h"

namespace tamb {

// The wall clock, injectable so tests control time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

class SystemClock final : public Clock {
public:
    Date now() const override;
};

} // namespace tamb
