/*
 * Treats a pid as alive only while the test has put it in `alive`.
 */
#pragma once

#include "platform/ProcessLiveness.h"

#include <set>

namespace tamb {

class FakeProcessLiveness : public ProcessLiveness {
public:
    std::set<int32_t> alive;

    bool isProcessAlive(int32_t pid) override { return alive.count(pid) > 0; }
};

} // namespace tamb
