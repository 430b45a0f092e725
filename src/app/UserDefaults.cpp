#include "UserDefaults.h"

namespace tamb {

UserDefaults::UserDefaults(const std::string &path)
    : m_settings(QString::fromStdString(path), QSettings::IniFormat)
{
}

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
