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

} // namespace tamb
