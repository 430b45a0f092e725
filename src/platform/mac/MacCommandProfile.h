#pragma once

#include "platform/LidCommandProfile.h"

namespace tamb {

struct MacPaths : SudoersPaths {
    std::string sudoPath = "/usr/bin/sudo";
    std::string pmsetPath = "/usr/bin/pmset";
    std::string osascriptPath = "/usr/bin/osascript";
};

// The macOS commands: `pmset -a disablesleep` through `sudo -n`, `pmset -g` as the settings,
// `osascript` "do shell script … with administrator privileges" as the prompt, group wheel.
class MacCommandProfile final : public LidCommandProfile {
public:
    explicit MacCommandProfile(MacPaths paths = {});

    std::string sudoersPath() const override;
    Command switchCommand(bool on) const override;
    Command settingsCommand() const override;
    std::optional<bool> sleepDisabled(std::string_view settings) const override;
    std::optional<std::int64_t> systemSleepMinutes(std::string_view settings) const override;
    std::string ruleLine(std::string_view userName) const override;
    std::string installScript(std::string_view userName) const override;
    std::string removalScript() const override;
    Command privilegedCommand(const std::string &script) const override;

    // Backslashes doubled first, then each double quote preceded by a backslash; line feeds stay.
    static std::string escapedForAppleScript(std::string_view script);

private:
    MacPaths m_paths;
};

} // namespace tamb
