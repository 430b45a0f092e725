#pragma once

#include "platform/ThermalState.h"

namespace tamb {

class FakeThermalState : public ThermalState {
public:
    ThermalLevel current = ThermalLevel::nominal;
    bool started = false;

    ThermalLevel level() override { return current; }
    void start() override { started = true; }

    // Changes the level and reports it like the real state after its next reading.
    void change(ThermalLevel level)
    {
        if (level == current)
            return;
        current = level;
        if (started && onChange)
            onChange(level);
    }
};

} // namespace tamb
