#pragma once

#include "core/LidPolicy.h"

#include <string>

namespace tamb {

// The colour class of the closed-lid row's status and icon.
enum class LidTone { quiet, active, caution };

// What the closed-lid mode does right now, in words of this system, with its tone.
struct LidRowStatus {
    std::string text;
    LidTone tone = LidTone::quiet;
    friend bool operator==(const LidRowStatus &, const LidRowStatus &) = default;
};

// The first matching row of the status table: a missing setup first, then the verdict's reason,
// then, when armed, the lid and the display.
LidRowStatus lidRowStatus(bool installed, const LidVerdict &verdict, bool lidClosed, bool externalDisplay);

// The row's help text, in this system's words.
std::string lidRowHelp();

} // namespace tamb
