#pragma once

namespace tamb {

// Which displays are online, and whether one of them is not built into the machine.
class Displays {
public:
    virtual ~Displays() = default;

    // True as soon as one of the first 16 online displays is not built in; false when none is
    // online or the displays cannot be listed.
    virtual bool hasExternalDisplay() = 0;
};

} // namespace tamb
