/*
 * Answers hasExternalDisplay() with `external` as the test sets it, counting each call.
 */
#pragma once

#include "platform/Displays.h"

namespace tamb {

class FakeDisplays : public Displays {
public:
    bool external = false;
    int calls = 0;

    bool hasExternalDisplay() override
    {
        ++calls;
        return external;
    }
};

} // namespace tamb
