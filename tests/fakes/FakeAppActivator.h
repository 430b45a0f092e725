/*
 * Records each pid passed to activate(), in call order, and answers every call with `result`.
 */
#pragma once

#include "platform/AppActivator.h"

#include <vector>

namespace tamb {

class FakeAppActivator : public AppActivator {
public:
    std::vector<int32_t> activated;
    bool result = true;

    bool activate(int32_t pid) override
    {
        activated.push_back(pid);
        return result;
    }
};

} // namespace tamb
