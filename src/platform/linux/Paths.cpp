/*
 * Resolves the user's home, login name and the application's directories and files from the
 * environment given at construction, falling back on the password database of the effective user.
 * A non-empty HOME is taken as it is, while XDG variables count only when they hold an absolute
 * path and otherwise give way to a directory under home(). The account cache ignores HOME and uses
 * the database's home directory unless a test variable overrides it. Every joined path goes
 * through QDir::cleanPath, so doubled or trailing slashes collapse.
 */
#include "platform/Paths.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tamb {

namespace {

// The password database entry of the effective user, read into `buffer`.
const passwd *ownEntry(passwd &entry, std::vector<char> &buffer)
{
    // sysconf returns -1 when there is no fixed limit, and then the buffer starts at 16384 bytes.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.resize(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd *result = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles and the call is retried (16384,
    // 32768, and so on), with the last try made at 1 MiB; `result` stays null when there is no
    // entry or the call fails.
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE
           && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return result;
}

// Joins with one slash whatever the base ends with ("/" as HOME, a trailing slash in a variable).
std::string join(const std::string &base, const char *rest)
{
    // Example: base "/" and ".config" make "//.config", which is cleaned to "/.config".
    return QDir::cleanPath(QString::fromStdString(base) + u'/' + QString::fromUtf8(rest)).toStdString();
}

} // namespace

Paths::Paths(QProcessEnvironment environment) : m_environment(std::move(environment)) {}

std::string Paths::home() const
{
    const QString fromEnvironment = m_environment.value(QStringLiteral("HOME"));
    // An unset or empty HOME falls through to the password database.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment.toStdString();
    passwd entry{};
    std::vector<char> buffer;
    const passwd *own = ownEntry(entry, buffer);
    return own && own->pw_dir ? std::string(own->pw_dir) : std::string();
}

std::string Paths::loginName() const
{
    passwd entry{};
    std::vector<char> buffer;
    const passwd *own = ownEntry(entry, buffer);
    return own && own->pw_name ? std::string(own->pw_name) : std::string();
}

std::string Paths::xdgBase(const char *variable, const char *fallbackUnderHome) const
{
    const QString value = m_environment.value(QString::fromLatin1(variable));
    // A relative or unset value is ignored, and the fallback under home() is used.
    if (value.startsWith(u'/'))
        return QDir::cleanPath(value).toStdString();
    return join(home(), fallbackUnderHome);
}

std::string Paths::configDirectory() const
{
    return join(xdgBase("XDG_CONFIG_HOME", ".config"), "tamb");
}

std::string Paths::debugDirectory() const
{
    return join(xdgBase("XDG_CACHE_HOME", ".cache"), "tamb");
}

std::string Paths::runtimeDirectory() const
{
    // Unlike the XDG bases, this has no fallback: the result is an empty string when the variable
    // is unset or relative.
    const QString value = m_environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    return value.startsWith(u'/') ? QDir::cleanPath(value).toStdString() : std::string();
}

std::string Paths::accountCacheDirectory() const
{
    const QString forTests = m_environment.value(QStringLiteral("TAMB_TEST_ACCOUNT_HOME"));
    if (forTests.startsWith(u'/'))
        return join(forTests.toStdString(), ".cache/tamb");
    passwd entry{};
    std::vector<char> buffer;
    const passwd *own = ownEntry(entry, buffer);
    // HOME is not consulted here, and a home directory from the database that is not absolute
    // gives an empty string.
    return own && own->pw_dir && own->pw_dir[0] == '/' ? join(own->pw_dir, ".cache/tamb") : std::string();
}

std::string Paths::configFile() const
{
    return join(configDirectory(), "config.json");
}

std::string Paths::settingsFile() const
{
    return join(configDirectory(), "tamb.conf");
}

std::string Paths::autostartEntry() const
{
    return join(xdgBase("XDG_CONFIG_HOME", ".config"), "autostart/tamb.desktop");
}

std::string Paths::claudeSessionsDirectory() const
{
    return join(home(), ".claude/sessions");
}

} // namespace tamb
