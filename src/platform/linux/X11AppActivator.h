#pragma once

#include "platform/AppActivator.h"

#include <string>

namespace tamb {

// Asks the window manager, through the EWMH _NET_ACTIVE_WINDOW message, to activate the first
// managed window whose _NET_WM_PID is the process id. Needs an X display (also XWayland); with no
// display name it does nothing and reports false.
class X11AppActivator final : public AppActivator {
public:
    // The display name, as in $DISPLAY.
    explicit X11AppActivator(std::string displayName);
    bool activate(int32_t pid) override;

private:
    std::string m_displayName;
};

} // namespace tamb
