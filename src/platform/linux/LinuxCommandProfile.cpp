/*
 * Builds the systemd commands that put runtime masks on every sleep target or take them off, the
 * sudoers rule that lets them run without a password, and the scripts that install or remove that
 * rule. The rule line and switchCommand both come from maskArguments, so sudo sees exactly the
 * words the rule names. The mask state of sleep.target is read from the unit directory files under
 * unitRoot; settingsWithoutCommand gives nothing when unitRoot is empty.
 */
#include "LinuxCommandProfile.h"

#include "core/SleepTargetOutput.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace tamb {

namespace {

// Every target that suspends or hibernates; masking sleep.target alone would leave the others.
constexpr const char *sleepTargets[] = {"sleep.target", "suspend.target", "hibernate.target", "hybrid-sleep.target",
                                        "suspend-then-hibernate.target"};

// systemd's search path for system units, first to last (systemd-analyze unit-paths).
constexpr const char *unitDirectories[] = {
    "etc/systemd/system.control",   "run/systemd/system.control",  "run/systemd/transient",
    "run/systemd/generator.early",  "etc/systemd/system",          "etc/systemd/system.attached",
    "run/systemd/system",           "run/systemd/system.attached", "run/systemd/generator",
    "usr/local/lib/systemd/system", "usr/lib/systemd/system",      "lib/systemd/system",
    "run/systemd/generator.late"};

} // namespace

std::string unitMaskState(const std::string &root, const std::string &unit)
{
    namespace fs = std::filesystem;
    // The first directory that has any entry for the unit returns, so a plain unit file in an
    // earlier directory hides a mask in a later one.
    for (const char *directory : unitDirectories) {
        const fs::path path = fs::path(root) / directory / unit;
        std::error_code error;
        // symlink_status looks at the entry itself, so a dangling link still passes this test. The
        // error_code overloads keep missing paths from throwing.
        const fs::file_status entry = fs::symlink_status(path, error);
        if (!fs::exists(entry))
            continue;
        // A link that leads nowhere holds no unit; the search goes on, as systemd's does.
        const fs::file_status target = fs::status(path, error);
        if (!fs::exists(target))
            continue;
        // A device file, such as /dev/null reached through a chain of links, counts as a mask.
        bool masked = fs::is_character_file(target) || fs::is_block_file(target);
        // Compares the link's own text, so only a link written literally as /dev/null matches
        // here.
        if (fs::is_symlink(entry) && fs::read_symlink(path, error) == "/dev/null")
            masked = true;
        if (!masked && fs::is_regular_file(target)) {
            const auto size = fs::file_size(path, error);
            // A failed size read sets error, so it is never taken for an empty file.
            masked = !error && size == 0;
        }
        if (!masked)
            return "unmasked\n";
        // Each answer ends in a newline, as a line of command output would.
        return std::string_view(directory).starts_with("run/") ? "masked-runtime\n" : "masked\n";
    }
    return std::string();
}

LinuxCommandProfile::LinuxCommandProfile(LinuxPaths paths) : m_paths(std::move(paths)) {}

std::string LinuxCommandProfile::sudoersPath() const
{
    return m_paths.sudoersPath;
}

std::vector<std::string> LinuxCommandProfile::maskArguments(bool on) const
{
    std::vector<std::string> arguments{on ? "mask" : "unmask", "--runtime", "--quiet"};
    arguments.insert(arguments.end(), std::begin(sleepTargets), std::end(sleepTargets));
    return arguments;
}

// The systemctl command line as sudo sees it; the rule must match it word for word.
std::string LinuxCommandProfile::maskCommandLine(bool on) const
{
    std::string line = m_paths.systemctlPath;
    for (const auto &argument : maskArguments(on))
        line += " " + argument;
    return line;
}

Command LinuxCommandProfile::switchCommand(bool on) const
{
    // With -n, sudo fails instead of prompting when no rule matches. For on, the command is
    // "/usr/bin/sudo -n /usr/bin/systemctl mask --runtime --quiet sleep.target …".
    Command command{m_paths.sudoPath, {"-n", m_paths.systemctlPath}};
    const auto arguments = maskArguments(on);
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    return command;
}

Command LinuxCommandProfile::settingsCommand() const
{
    return {m_paths.systemctlPath, {"is-enabled", "sleep.target"}};
}

std::optional<std::string> LinuxCommandProfile::settingsWithoutCommand() const
{
    if (m_paths.unitRoot.empty())
        return std::nullopt;
    return unitMaskState(m_paths.unitRoot, "sleep.target");
}

std::optional<bool> LinuxCommandProfile::sleepDisabled(std::string_view settings) const
{
    return SleepTargetOutput::sleepDisabled(settings);
}

std::optional<std::int64_t> LinuxCommandProfile::systemSleepMinutes(std::string_view settings) const
{
    return SleepTargetOutput::systemSleepMinutes(settings);
}

std::string LinuxCommandProfile::ruleLine(std::string_view userName) const
{
    // The rule allows both the unmask and the mask line, joined by a comma, for the user on any
    // host.
    return std::string(userName) + " ALL=(root) NOPASSWD: " + maskCommandLine(false) + ", " + maskCommandLine(true);
}

std::string LinuxCommandProfile::installScript(std::string_view userName) const
{
    // Debian has no wheel group.
    return sudoersInstallScript(m_paths, ruleLine(userName), "root");
}

std::string LinuxCommandProfile::removalScript() const
{
    // The separator runs the unmask even when rm fails, so removal never leaves the targets
    // masked.
    return m_paths.rmPath + " -f " + m_paths.sudoersPath + "; " + maskCommandLine(false);
}

Command LinuxCommandProfile::privilegedCommand(const std::string &script) const
{
    return {m_paths.pkexecPath, {m_paths.shPath, "-c", script}};
}

} // namespace tamb
