#pragma once

#include <string>

namespace tamb {

// The power-management flags of the lid: "AppleClamshellState" (the lid is closed) and
// "AppleClamshellCausesSleep" (closing the lid puts the machine to sleep).
class RootDomain {
public:
    virtual ~RootDomain() = default;

    // Read afresh on every call. Unknown names and unreadable values give false.
    virtual bool rootDomainFlag(const std::string &name) = 0;
};

} // namespace tamb
