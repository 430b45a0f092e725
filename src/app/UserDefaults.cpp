#include "UserDefaults.h"

#include <sys/stat.h>

namespace tamb {

namespace {

// Far above any real preferences file.
constexpr off_t maxFileSize = 1024 * 1024;

// The file, unless something other than a small regular file stands there: a pipe would block the
// read for ever and a device would never end. Then the preferences live in memory only (an empty
// name gives QSettings nothing to read or write), and the file stays as it is.
QString usablePath(const std::string &path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || info.st_size > maxFileSize))
        return QString();
    return QString::fromStdString(path);
}

} // namespace

UserDefaults::UserDefaults(const std::string &path) : m_settings(usablePath(path), QSettings::IniFormat) {}

bool UserDefaults::boolValue(const char *key, bool fallback) const
{
    return m_settings.value(QLatin1String(key), fallback).toBool();
}

void UserDefaults::setBool(const char *key, bool value)
{
    m_settings.setValue(QLatin1String(key), value);
    m_settings.sync();
}

int UserDefaults::intValue(const char *key, int fallback) const
{
    bool ok = false;
    const int value = m_settings.value(QLatin1String(key)).toInt(&ok);
    return ok ? value : fallback;
}

void UserDefaults::setInt(const char *key, int value)
{
    m_settings.setValue(QLatin1String(key), value);
    m_settings.sync();
}

} // namespace tamb
