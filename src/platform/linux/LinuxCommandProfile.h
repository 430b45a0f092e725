#pragma once

#include "platform/LidCommandProfile.h"

namespace tamb {

struct LinuxPaths : SudoersPaths {
    std::string sudoPath = "/usr/bin/sudo";
    std::string systemctlPath = "/usr/bin/systemctl";
    std::string pkexecPath = "/usr/bin/pkexec";
    std::string shPath = "/bin/sh";
};

// The Linux commands: runtime masks of the sleep targets through `sudo -n`, `systemctl
// is-enabled sleep.target` as the settings, `pkexec /bin/sh -c` as the prompt, group root.
// Runtime masks live in /run, so a reboot always clears them.
class LinuxCommandProfile final : public LidCommandProfile {
public:
    explicit LinuxCommandProfile(LinuxPaths paths = {});

    std::string sudoersPath() const override;
    Command switchCommand(bool on) const override;
    Command settingsCommand() const override;
    std::optional<bool> sleepDisabled(std::string_view settings) const override;
    std::optional<std::int64_t> systemSleepMinutes(std::string_view settings) const override;
    std::string ruleLine(std::string_view userName) const override;
    std::string installScript(std::string_view userName) const override;
    std::string removalScript() const override;
    Command privilegedCommand(const std::string &script) const override;

private:
    std::vector<std::string> maskArguments(bool on) const;
    std::string maskCommandLine(bool on) const;

    LinuxPaths m_paths;
};

} // namespace tamb
