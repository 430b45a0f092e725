#pragma once

#include "Controller.h"

#include "platform/linux/LinuxCommandProfile.h"

namespace tamb {

class Paths;

// The controller's parts on the real Linux mechanisms: logind, UPower and the desktop's services
// over D-Bus, sysfs, inotify, and the command profile of the closed-lid guard.
// `lidTools`: where the guard finds sudo, systemctl, pkexec and the sudoers file.
ControllerParts makeLinuxControllerParts(const Paths &paths, const LinuxPaths &lidTools = {});

// Removes what writes of tamb's files left behind when tamb was killed in the middle of one: the
// hidden temporary files beside them, older than any write in progress.
void removeStaleTemporaries(const Paths &paths);

} // namespace tamb
