#pragma once

#include "platform/LidCommandProfile.h"

namespace tamb {

struct LinuxPaths : SudoersPaths {
    std::string sudoPath = "/usr/bin/sudo";
    std::string systemctlPath = "/usr/bin/systemctl";
    std::string pkexecPath = "/usr/bin/pkexec";
    std::string shPath = "/bin/sh";
    // The root under which systemd's unit directories are read for the settings; empty: run
    // `systemctl is-enabled sleep.target` for them instead.
    std::string unitRoot = "/";
};

// The Linux commands: runtime masks of the sleep targets through `sudo -n`, `systemctl
// is-enabled sleep.target` as the settings, `pkexec /bin/sh -c` as the prompt, group root.
// Runtime masks live in /run, so a reboot always clears them.
//
// The settings are read from the unit directories rather than from systemctl: they are read on
// every heartbeat, and the command cost far more than everything else the idle engine does, with
// the main thread waiting for it.
class LinuxCommandProfile final : public LidCommandProfile {
public:
    explicit LinuxCommandProfile(LinuxPaths paths = {});

    std::string sudoersPath() const override;
    Command switchCommand(bool on) const override;
    Command settingsCommand() const override;
    std::optional<std::string> settingsWithoutCommand() const override;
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

// What `systemctl is-enabled` says about a unit's mask, read from the system unit directories under
// `root` in systemd's search order, where the first directory that has the unit decides. A link to
// /dev/null or an empty file there is a mask: "masked-runtime" under /run (where `mask --runtime`
// puts it), "masked" elsewhere. A unit found unmasked gives "unmasked" (systemctl would name its
// install state instead, which nothing here reads); a unit found nowhere gives an empty text, as
// the command prints nothing then.
std::string unitMaskState(const std::string &root, const std::string &unit);

} // namespace tamb
