#pragma once

#include <string>
#include <vector>

namespace tamb {

// One entry of the panel footer's menu.
struct FooterMenuItem {
    enum class Kind { openEventLog, copyState, separator, checkForUpdates, version, quit };
    Kind kind = Kind::separator;
    std::string title; // empty for a separator
    bool enabled = true;
    friend bool operator==(const FooterMenuItem &, const FooterMenuItem &) = default;
};

// The menu in its order. "Check for Updates…" is there only with an update controller: absent,
// not disabled, without one (always so on Linux). The version line can't be chosen.
std::vector<FooterMenuItem> footerMenuItems(bool hasUpdateController, const std::string &versionDescription);

// The event log inside the debug directory.
std::string eventLogPath(const std::string &debugDirectory);

} // namespace tamb
