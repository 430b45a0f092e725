#pragma once

#include <QSettings>

#include <string>

namespace tamb {

// The user's small preferences ("lidClosedMode", "manualHoldStop"), kept in an INI file.
class UserDefaults
{
public:
    explicit UserDefaults(const std::string &path);

    bool boolValue(const char *key, bool fallback = false) const;
    void setBool(const char *key, bool value);
    // A value that is not a whole number reads as the fallback.
    int intValue(const char *key, int fallback) const;
    void setInt(const char *key, int value);

private:
    QSettings m_settings;
};

} // namespace tamb
