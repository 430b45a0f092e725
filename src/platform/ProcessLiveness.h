#pragma once

#include <cstdint>

namespace tamb {

// Whether a process still exists; the hold policy's test for records whose owner is gone.
class ProcessLiveness {
public:
    virtual ~ProcessLiveness() = default;

    // True for a running process, also one of another user; never for a process id of 0 or less.
    virtual bool isProcessAlive(int32_t pid) = 0;
};

} // namespace tamb
