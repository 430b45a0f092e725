#include "ConfigFile.h"
#include "StrictJson.h"

#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace tamb {

namespace {

// Keys in the order the writer puts them (sorted by text), each with its Timeouts field.
constexpr std::pair<const char *, std::optional<double> ConfigFile::Profile::*> kProfileKeys[] = {
    {"blockedMinutes", &ConfigFile::Profile::blockedMinutes},
    {"finishedMinutes", &ConfigFile::Profile::finishedMinutes},
    {"remoteMinutes", &ConfigFile::Profile::remoteMinutes},
    {"workingCapMinutes", &ConfigFile::Profile::workingCapMinutes},
};
constexpr Duration Timeouts::*kTimeoutFields[] = {
    &Timeouts::blocked,
    &Timeouts::finished,
    &Timeouts::remote,
    &Timeouts::workingCap,
};

std::optional<ConfigFile::Profile> readProfile(const StrictJson::Json &file, const char *key)
{
    const StrictJson::Json *object = StrictJson::optionalObject(file, key);
    if (!object)
        return std::nullopt;
    ConfigFile::Profile profile;
    for (const auto &[name, field] : kProfileKeys) {
        const std::optional<double> minutes = StrictJson::optionalNumber(*object, name);
        // A huge number of minutes would become an endless hold in seconds, and a later save
        // would write "{}" over the user's other values.
        if (minutes && !std::isfinite(*minutes * 60))
            throw StrictJson::Error(std::string(name) + ": too large");
        profile.*field = minutes;
    }
    return profile;
}

void applyProfile(const std::optional<ConfigFile::Profile> &profile, Timeouts &timeouts)
{
    if (!profile)
        return;
    for (size_t i = 0; i < std::size(kProfileKeys); ++i) {
        if (const std::optional<double> &minutes = (*profile).*kProfileKeys[i].second)
            timeouts.*kTimeoutFields[i] = *minutes * 60;
    }
}

ConfigFile::Profile profileOf(const Timeouts &timeouts)
{
    ConfigFile::Profile profile;
    for (size_t i = 0; i < std::size(kProfileKeys); ++i)
        profile.*kProfileKeys[i].second = timeouts.*kTimeoutFields[i] / 60;
    return profile;
}

// Shortest text that reads back as the same double; whole numbers without a fraction.
bool appendNumber(std::string &out, double value)
{
    if (!std::isfinite(value))
        return false;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    return true;
}

// An object as the file writes it: "{", a line break, the members separated by ",\n", a line break
// and "}" indented like the line that opened it.
void appendObject(std::string &out, const std::vector<std::string> &members, std::string_view indent)
{
    out += "{\n";
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += ",\n";
        out += members[i];
    }
    out += '\n';
    out += indent;
    out += '}';
}

bool appendProfile(std::vector<std::string> &members, const char *key, const std::optional<ConfigFile::Profile> &profile)
{
    if (!profile)
        return true;
    std::vector<std::string> values;
    for (const auto &[name, field] : kProfileKeys) {
        if (const std::optional<double> &minutes = (*profile).*field) {
            std::string member = std::string("    \"") + name + "\" : ";
            if (!appendNumber(member, *minutes))
                return false;
            values.push_back(std::move(member));
        }
    }
    std::string member = std::string("  \"") + key + "\" : ";
    appendObject(member, values, "  ");
    members.push_back(std::move(member));
    return true;
}

} // namespace

ConfigFile::ConfigFile(std::optional<Profile> ac, std::optional<Profile> battery)
    : ac(std::move(ac)), battery(std::move(battery))
{
}

ConfigFile::ConfigFile(const PolicyConfig &policy) : ac(profileOf(policy.ac)), battery(profileOf(policy.battery))
{
}

ConfigFile ConfigFile::parse(std::string_view bytes)
{
    const StrictJson::Json file = StrictJson::parse(bytes);
    StrictJson::requireObject(file, "timeouts file");
    ConfigFile config;
    config.ac = readProfile(file, "ac");
    config.battery = readProfile(file, "battery");
    return config;
}

PolicyConfig ConfigFile::policy() const
{
    PolicyConfig config = PolicyConfig::defaults();
    applyProfile(ac, config.ac);
    applyProfile(battery, config.battery);
    return config;
}

std::string ConfigFile::encoded() const
{
    std::vector<std::string> members;
    if (!appendProfile(members, "ac", ac) || !appendProfile(members, "battery", battery))
        return "{}";
    std::string out;
    appendObject(out, members, "");
    return out;
}

std::string ConfigFile::defaultsJSON()
{
    return ConfigFile(PolicyConfig::defaults()).encoded();
}

} // namespace tamb
