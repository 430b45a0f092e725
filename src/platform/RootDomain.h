#pragma once

#include <functional>
#include <string>

namespace tamb {

// The power-management flags of the lid: whether it is closed, and whether closing it puts the
// machine to sleep.
class RootDomain {
public:
    // The flags by name, so that a misspelt one fails to build rather than reading false.
    static constexpr const char *lidClosedFlag = "AppleClamshellState";
    static constexpr const char *closedLidSleepsFlag = "AppleClamshellCausesSleep";

    virtual ~RootDomain() = default;

    // Read afresh on every call. Unknown names and unreadable values give false. A value that a
    // service has to be asked for may be the last one known while the service's answer is on its
    // way; onChange tells when it arrives with another value.
    virtual bool rootDomainFlag(const std::string &name) = 0;

    // Asks afresh, without waiting, for the flags that a service has to be asked for, and calls
    // `done` once when the answers are in: rootDomainFlag gives them from then on.
    virtual void refreshFlags(std::function<void()> done) = 0;

    // Set by the owner.
    std::function<void()> onChange;
};

} // namespace tamb
