#include "ConfigFile.h"
#include "StrictJsonReader.h"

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

// The file as read, in one pass. Every member is read before any is judged, so that the first bad
// one can be named as the tree reader named it.
struct ProfileFields {
    StrictJson::Field<double> minutes[std::size(kProfileKeys)];

    void readMember(StrictJson::Reader &r, std::string_view key)
    {
        using StrictJson::Keyed;
        r.readMember(key, Keyed{kProfileKeys[0].first, minutes[0]}, Keyed{kProfileKeys[1].first, minutes[1]},
                     Keyed{kProfileKeys[2].first, minutes[2]}, Keyed{kProfileKeys[3].first, minutes[3]});
    }
    bool complete() const { return true; }
};
static_assert(std::size(kProfileKeys) == 4);

struct FileFields {
    StrictJson::Field<ProfileFields> ac;
    StrictJson::Field<ProfileFields> battery;

    void readMember(StrictJson::Reader &r, std::string_view key)
    {
        r.readMember(key, StrictJson::Keyed{"ac", ac}, StrictJson::Keyed{"battery", battery});
    }
    bool complete() const { return true; }
};

std::optional<ConfigFile::Profile> readProfile(const StrictJson::Field<ProfileFields> &fields, const char *key)
{
    if (fields.wrong)
        throw StrictJson::Error(std::string(key) + ": expected an object");
    if (!fields.value)
        return std::nullopt;
    ConfigFile::Profile profile;
    for (size_t i = 0; i < std::size(kProfileKeys); ++i) {
        const auto &[name, field] = kProfileKeys[i];
        const StrictJson::Field<double> &minutes = fields.value->minutes[i];
        if (minutes.wrong)
            throw StrictJson::Error(std::string(name) + ": expected a number");
        // A huge number of minutes would become an endless hold in seconds, and a later save
        // would write "{}" over the user's other values.
        if (minutes.value && !std::isfinite(*minutes.value * 60))
            throw StrictJson::Error(std::string(name) + ": too large");
        // A negative hold ends before it starts: a busy agent would get none at all.
        if (minutes.value && *minutes.value < 0)
            throw StrictJson::Error(std::string(name) + ": negative");
        profile.*field = minutes.value;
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

bool appendProfile(std::vector<std::string> &members, const char *key,
                   const std::optional<ConfigFile::Profile> &profile)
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

ConfigFile::ConfigFile(const PolicyConfig &policy) : ac(profileOf(policy.ac)), battery(profileOf(policy.battery)) {}

ConfigFile ConfigFile::parse(std::string_view bytes)
{
    // In one pass, without a tree: a hostile file costs no more than its length.
    StrictJson::Field<FileFields> file;
    StrictJson::Reader(bytes).readDocument(file);
    if (!file.value)
        throw StrictJson::Error("timeouts file: expected an object");
    ConfigFile config;
    config.ac = readProfile(file.value->ac, "ac");
    config.battery = readProfile(file.value->battery, "battery");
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
