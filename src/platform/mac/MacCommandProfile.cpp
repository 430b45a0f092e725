/*
 * Builds the macOS commands and scripts for switching sleep off and on. The everyday switch runs
 * pmset through `sudo -n`, which works only once the sudoers rule from ruleLine is installed.
 * Installing or removing that rule runs as one shell script through osascript with administrator
 * privileges. The settings text of `pmset -g` is read by PmsetOutput.
 */
#include "MacCommandProfile.h"

#include "core/PmsetOutput.h"

#include <utility>

namespace tamb {

MacCommandProfile::MacCommandProfile(MacPaths paths) : m_paths(std::move(paths)) {}

std::string MacCommandProfile::sudoersPath() const
{
    return m_paths.sudoersPath;
}

Command MacCommandProfile::switchCommand(bool on) const
{
    // `-n` makes sudo fail rather than ask for a password. These arguments must stay word for word
    // those that ruleLine allows, or sudo refuses them.
    return {m_paths.sudoPath, {"-n", m_paths.pmsetPath, "-a", "disablesleep", on ? "1" : "0"}};
}

Command MacCommandProfile::settingsCommand() const
{
    return {m_paths.pmsetPath, {"-g"}};
}

std::optional<bool> MacCommandProfile::sleepDisabled(std::string_view settings) const
{
    return PmsetOutput::sleepDisabled(settings);
}

std::optional<std::int64_t> MacCommandProfile::systemSleepMinutes(std::string_view settings) const
{
    return PmsetOutput::systemSleepMinutes(settings);
}

std::string MacCommandProfile::ruleLine(std::string_view userName) const
{
    // The rule allows just the two pmset calls that switchCommand makes, with their arguments.
    return std::string(userName) + " ALL=(root) NOPASSWD: " + m_paths.pmsetPath + " -a disablesleep 0, "
        + m_paths.pmsetPath + " -a disablesleep 1";
}

std::string MacCommandProfile::installScript(std::string_view userName) const
{
    return sudoersInstallScript(m_paths, ruleLine(userName), "wheel");
}

std::string MacCommandProfile::removalScript() const
{
    // `rm -f` takes a missing file as no error, and ";" runs the pmset reset either way, so
    // removing the rule never leaves sleep switched off.
    return m_paths.rmPath + " -f " + m_paths.sudoersPath + "; " + m_paths.pmsetPath + " -a disablesleep 0";
}

Command MacCommandProfile::privilegedCommand(const std::string &script) const
{
    return {m_paths.osascriptPath,
            {"-e", "do shell script \"" + escapedForAppleScript(script) + "\" with administrator privileges"}};
}

std::string MacCommandProfile::escapedForAppleScript(std::string_view script)
{
    std::string out;
    out.reserve(script.size());
    // The script goes inside an AppleScript string literal: `echo "a\b"` becomes `echo \"a\\b\"`.
    for (char c : script) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

} // namespace tamb
