#pragma once

#include <QProcessEnvironment>

#include <string>

namespace tamb {

// Where tamb keeps its files, and who the user is. The environment is a parameter so the tests can
// point every location into a temporary directory.
class Paths {
public:
    explicit Paths(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    // $HOME, or the password database's home directory for the effective user.
    std::string home() const;
    // The effective user's name from the password database; empty when it has no entry.
    std::string loginName() const;

    // $XDG_CONFIG_HOME/tamb (default ~/.config/tamb) and $XDG_CACHE_HOME/tamb (default ~/.cache/tamb).
    std::string configDirectory() const;
    std::string debugDirectory() const;
    // $XDG_RUNTIME_DIR, the user's directory for this boot; empty when unset or relative.
    std::string runtimeDirectory() const;
    // .cache/tamb under the password database's home directory for the effective user: the same
    // for every tamb of the user whatever its environment. Tests running tamb beside the user's
    // own name another home in TAMB_TEST_ACCOUNT_HOME.
    std::string accountCacheDirectory() const;
    // The timeouts file, "config.json" in the configuration directory.
    std::string configFile() const;
    // The INI file behind the user defaults (what QSettings uses for organisation and application
    // "tamb"): "tamb.conf" in the configuration directory.
    std::string settingsFile() const;
    // The launch-at-login entry: "autostart/tamb.desktop" under $XDG_CONFIG_HOME (default ~/.config).
    std::string autostartEntry() const;
    // The directory Claude keeps its session files in: ~/.claude/sessions.
    std::string claudeSessionsDirectory() const;

private:
    // An XDG base directory; relative and empty values are invalid and fall back to the default.
    std::string xdgBase(const char *variable, const char *fallbackUnderHome) const;

    QProcessEnvironment m_environment;
};

} // namespace tamb
