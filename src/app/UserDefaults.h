#pragma once

#include <map>
#include <string>

namespace tamb {

// The user's small preferences ("lidClosedMode", "manualHoldStop"), kept in an INI file in the
// form QSettings reads and writes ("[General]", then "key=value" lines). Each change rewrites the
// file atomically: on a full disk the old file stays as it was and the new value lives in memory.
class UserDefaults {
public:
    explicit UserDefaults(const std::string &path);

    bool boolValue(const char *key, bool fallback = false) const;
    void setBool(const char *key, bool value);
    // A value that is not a whole number reads as the fallback.
    int intValue(const char *key, int fallback) const;
    void setInt(const char *key, int value);

private:
    void set(const char *key, std::string value);

    std::string m_path; // empty: the preferences live in memory only
    // The keys of the file's general group with their values as written; other groups are not tamb's.
    std::map<std::string, std::string> m_values;
    std::string m_otherGroups;
};

} // namespace tamb
