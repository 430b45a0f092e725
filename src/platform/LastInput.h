#pragma once

#include "core/Date.h"

#include <functional>

namespace tamb {

// How long the user has not touched the keyboard, pointer or screen.
class LastInput {
public:
    virtual ~LastInput() = default;

    // Seconds since the last input event; 0 when nothing can tell. May give the last answer known,
    // grown by the time since, while a fresher one is on its way.
    virtual Duration secondsSinceLastInput() = 0;

    // Called when an answer that came after its question tells of other input than the last one
    // foretold; set by the owner.
    std::function<void()> onChange;
};

} // namespace tamb
