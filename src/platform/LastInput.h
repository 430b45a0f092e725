#pragma once

#include "core/Date.h"

namespace tamb {

// How long the user has not touched the keyboard, pointer or screen.
class LastInput {
public:
    virtual ~LastInput() = default;

    // Seconds since the last input event; 0 when nothing can tell.
    virtual Duration secondsSinceLastInput() = 0;
};

} // namespace tamb
