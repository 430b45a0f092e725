#pragma once

#include "Controller.h"

namespace tamb {

class Paths;

// The controller's parts on the real Linux mechanisms: logind, UPower and the desktop's services
// over D-Bus, sysfs, inotify, and the command profile of the closed-lid guard.
ControllerParts makeLinuxControllerParts(const Paths &paths);

} // namespace tamb
