#pragma once

#include "core/LidPolicy.h"

#include <functional>

namespace tamb {

// The machine's thermal level, and word of each change on the main thread.
class ThermalState {
public:
    virtual ~ThermalState() = default;

    // Called with the new level whenever it changes after start().
    std::function<void(ThermalLevel)> onChange;

    // The level now, read afresh.
    virtual ThermalLevel level() = 0;
    // Begins watching for changes.
    virtual void start() = 0;
};

} // namespace tamb
