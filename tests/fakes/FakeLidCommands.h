#pragma once

#include "fakes/FakeExecutables.h"
#include "platform/linux/LinuxCommandProfile.h"

#include <string>

namespace tamb::test {

// The Linux closed-lid commands on fake sudo, systemctl and pkexec in `tools`, with the rule at
// `sudoers`. The settings come from the fake systemctl rather than from the unit directories.
inline LinuxPaths linuxPathsOn(const FakeExecutables &tools, const std::string &sudoers)
{
    LinuxPaths paths;
    paths.sudoersPath = sudoers;
    paths.sudoPath = tools.path("sudo");
    paths.systemctlPath = tools.path("systemctl");
    paths.pkexecPath = tools.path("pkexec");
    paths.unitRoot.clear();
    return paths;
}

} // namespace tamb::test
