#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamb {

// One child process: an absolute executable path and its arguments, passed without a shell.
struct Command {
    std::string program;
    std::vector<std::string> arguments;

    friend bool operator==(const Command &, const Command &) = default;
};

// The commands and texts behind the closed-lid mode: how the no-prompt switch is run, how the
// power settings are read, what the sudoers rule and the administrator scripts say, and how a
// script is run behind the system's administrator prompt. Every executable and the sudoers path
// come from here, so tests can point a profile at fake executables in a temporary directory.
class LidCommandProfile {
public:
    virtual ~LidCommandProfile() = default;

    // Its existence is the installed state of the closed-lid mode.
    virtual std::string sudoersPath() const = 0;

    // Runs without a password only once the sudoers rule is installed.
    virtual Command switchCommand(bool on) const = 0;

    // Prints the power settings; its text is read with the two readers below.
    virtual Command settingsCommand() const = 0;
    // The same text read straight from the system, for a profile that can do that without a child
    // process; none: run settingsCommand() for it.
    virtual std::optional<std::string> settingsWithoutCommand() const { return std::nullopt; }
    // True when the settings show the sleep override on, false when they show it off, none when
    // the text does not say.
    virtual std::optional<bool> sleepDisabled(std::string_view settings) const = 0;
    // The system sleep timer in minutes (0: never sleeps), none when the text does not say.
    virtual std::optional<std::int64_t> systemSleepMinutes(std::string_view settings) const = 0;

    // The one line of the sudoers rule, without its line feed. The user name must have passed
    // isSupportedUserName().
    virtual std::string ruleLine(std::string_view userName) const = 0;
    // The shell script that checks the rule and installs it, run as root.
    virtual std::string installScript(std::string_view userName) const = 0;
    // The shell script that removes the rule and switches the override off, run as root.
    virtual std::string removalScript() const = 0;

    // Runs a shell script as root after the system's administrator prompt; exit status 0 means
    // the script ran and succeeded.
    virtual Command privilegedCommand(const std::string &script) const = 0;
};

// Where the sudoers rule goes, and the tools its install and removal scripts run.
struct SudoersPaths {
    std::string sudoersPath = "/etc/sudoers.d/tamb";
    std::string mktempPath = "/usr/bin/mktemp";
    std::string printfPath = "/usr/bin/printf";
    std::string visudoPath = "/usr/sbin/visudo";
    std::string installPath = "/usr/bin/install";
    std::string rmPath = "/bin/rm";
};

// Seven lines without a final line feed: write the rule into a temporary file, check it with
// visudo, copy it into place with mode 0440, owner root and the given group, remove the temporary
// file. With "set -e" a rule that fails the check is never installed.
std::string sudoersInstallScript(const SudoersPaths &paths, std::string_view ruleLine, std::string_view group);

// The login name goes unquoted into the sudoers rule and the root script, so only plain names
// (`^[a-z_][a-z0-9_.-]*$`) are accepted: nothing in a name can change what either of them does.
bool isSupportedUserName(std::string_view userName);

} // namespace tamb
