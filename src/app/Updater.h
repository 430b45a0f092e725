#pragma once

#include <optional>
#include <string>

namespace tamb {

// The version text, and the place an update framework would be started. Linux builds have no
// update framework and no update feed: there is never an updater controller, so the interface
// offers no "Check for Updates…".
class Updater {
public:
    Updater() = default;

    // The text the panel footer shows: the short version, then the build in parentheses, such as
    // "0.1.0 (dev)"; both come from the build (the project version and the build number).
    static std::string versionDescription();

    // The same from the two values as the build knows them: a missing short version reads "dev",
    // a missing build is left out.
    static std::string versionDescription(const std::optional<std::string> &shortVersion,
                                          const std::optional<std::string> &build);
};

} // namespace tamb
