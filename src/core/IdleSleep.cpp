/*
 * Turns desktop and system power settings, handed in as text, into one verdict on whether an idle
 * machine goes to sleep: suspends, never or unknown. gsettings listings and KConfig files are
 * first parsed into key-to-text Settings maps. One reader per desktop then maps its timeout and
 * action keys through lookup tables, and an unreadable value yields unknown unless that reader
 * supplies the desktop's default. both merges a desktop verdict with logind's, and the same rule
 * merges Plasma's two battery profiles.
 */
#include "IdleSleep.h"

#include "DecimalText.h"
#include "KeyFileText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>

namespace tamb::IdleSleepReading {

namespace {

// Splits on '\n' alone, so a final newline adds no empty last line: "a\nb\n" gives {"a","b"},
// while "a\n\nb" keeps the empty middle line.
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        out.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return out;
}

// Keeps a missing key (nullopt) apart from a key whose value is the empty text.
std::optional<std::string> value(const Settings &settings, const std::string &key)
{
    const auto found = settings.find(key);
    if (found == settings.end())
        return std::nullopt;
    return found->second;
}

// A missing key and a non-decimal text both give nullopt: "900" gives 900, while "15m" or " 900"
// gives nullopt.
std::optional<int64_t> integerValue(const Settings &settings, const std::string &key)
{
    const std::optional<std::string> text = value(settings, key);
    return text ? parseDecimalInt64(*text) : std::nullopt;
}

// One meaning a value.
using Table = std::map<std::string, IdleSleep, std::less<>>;

// A missing value and a word that is not in the table both count as unknown.
IdleSleep lookUp(const Table &table, const std::optional<std::string> &value)
{
    if (!value)
        return IdleSleep::unknown;
    const auto found = table.find(*value);
    return found == table.end() ? IdleSleep::unknown : found->second;
}

// A timeout in seconds, where 0 switches the action off, and the action taken when it runs out.
IdleSleep timedAction(std::optional<int64_t> timeout, IdleSleep action)
{
    // The timeout is checked before the action. A timeout of 0 gives never whatever the action
    // says, while 1800 with an unrecognised action gives unknown.
    if (!timeout || *timeout < 0)
        return IdleSleep::unknown;
    return *timeout == 0 ? IdleSleep::never : action;
}

std::string_view powerSuffix(bool onAC)
{
    return onAC ? "ac" : "battery";
}

} // namespace

// The order of the table decides when several names are on the bus: GNOME's name beats the others,
// and the freedesktop name is tried last, so a desktop's own manager wins. An empty list gives
// none.
PowerManager powerManagerFrom(const std::vector<std::string> &busNames)
{
    const std::set<std::string_view> names(busNames.begin(), busNames.end());
    const std::pair<const char *, PowerManager> known[] = {
        {gnomeBusName, PowerManager::gnome}, {cinnamonBusName, PowerManager::cinnamon},
        {mateBusName, PowerManager::mate},   {xfceBusName, PowerManager::xfce},
        {kdeBusName, PowerManager::kde},     {freedesktopBusName, PowerManager::other},
    };
    for (const auto &[name, manager] : known) {
        if (names.count(name) != 0)
            return manager;
    }
    return PowerManager::none;
}

bool desktopBringsPowerManager(std::string_view currentDesktop)
{
    // Each starts a power manager with the session: its own, GNOME's settings daemon, or (LXDE)
    // XFCE's.
    static const std::set<std::string, std::less<>> desktops{
        "budgie", "cinnamon", "x-cinnamon", "dde",  "deepin",   "gnome", "gnome-classic", "gnome-flashback",
        "kde",    "lxde",     "lxqt",       "mate", "pantheon", "ukui",  "unity",         "xfce",
    };
    // Walks the colon-separated list, trimming and lowercasing each entry: "Ubuntu:GNOME" misses
    // on "ubuntu" and matches "gnome". Empty entries such as the one in "a::b" simply miss.
    while (!currentDesktop.empty()) {
        const size_t end = currentDesktop.find(':');
        std::string name(trimmed(currentDesktop.substr(0, end)));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (desktops.count(name) != 0)
            return true;
        currentDesktop.remove_prefix(end == std::string_view::npos ? currentDesktop.size() : end + 1);
    }
    return false;
}

// Keeps only the lines whose first word is the schema; the second word is the key and the rest is
// the value. "S k uint32 900" stores k = "900", and "S t 'suspend'" stores t = "suspend". If a key
// repeats, emplace keeps the first value.
Settings gsettingsListing(std::string_view text, std::string_view schema)
{
    Settings settings;
    for (std::string_view line : lines(text)) {
        line = trimmed(line);
        const size_t afterSchema = line.find(' ');
        if (afterSchema == std::string_view::npos || line.substr(0, afterSchema) != schema)
            continue;
        line.remove_prefix(afterSchema + 1);
        const size_t afterKey = line.find(' ');
        if (afterKey == std::string_view::npos)
            continue;
        std::string_view shown = trimmed(line.substr(afterKey + 1));
        // Integers other than int32 carry their type; strings and enumerations their quotes.
        for (std::string_view type : {"uint32 ", "int64 ", "uint64 ", "int16 ", "uint16 "}) {
            if (shown.substr(0, type.size()) == type)
                shown.remove_prefix(type.size());
        }
        // The size check stops a lone quote from being taken as both the opening and the closing
        // one.
        if (shown.size() >= 2 && shown.front() == '\'' && shown.back() == '\'')
            shown = shown.substr(1, shown.size() - 2);
        settings.emplace(std::string(line.substr(0, afterKey)), std::string(shown));
    }
    return settings;
}

IdleSleep gnome(const Settings &settings, bool onAC)
{
    // "blank" only darkens the screen. "interactive" opens the end-session dialog, which powers
    // off once its minute is up; "logout" ends the session, and the agents' with it.
    static const Table actions{
        {"nothing", IdleSleep::never},      {"blank", IdleSleep::never},       {"suspend", IdleSleep::suspends},
        {"hibernate", IdleSleep::suspends}, {"shutdown", IdleSleep::suspends}, {"interactive", IdleSleep::suspends},
        {"logout", IdleSleep::suspends},
    };
    // With onAC true, the keys read are "sleep-inactive-ac-timeout" and "sleep-inactive-ac-type".
    const std::string prefix = "sleep-inactive-" + std::string(powerSuffix(onAC));
    return timedAction(integerValue(settings, prefix + "-timeout"), lookUp(actions, value(settings, prefix + "-type")));
}

IdleSleep mate(const Settings &settings, bool onAC)
{
    static const Table actions{
        {"nothing", IdleSleep::never},      {"blank", IdleSleep::never},       {"suspend", IdleSleep::suspends},
        {"hibernate", IdleSleep::suspends}, {"shutdown", IdleSleep::suspends}, {"interactive", IdleSleep::suspends},
    };
    const std::string suffix(powerSuffix(onAC));
    // On battery, the keys read are "sleep-computer-battery" and "action-sleep-type-battery".
    return timedAction(integerValue(settings, "sleep-computer-" + suffix),
                       lookUp(actions, value(settings, "action-sleep-type-" + suffix)));
}

IdleSleep xfce(const Settings &properties, bool onAC)
{
    // Properties are keyed by their full path, so every name read here is prefixed with the base
    // and a slash.
    const std::string base = std::string(xfcePropertyBase) + "/";
    // Presentation mode skips the inactivity action.
    if (value(properties, base + "presentation-mode") == "true")
        return IdleSleep::never;
    const std::string suffix = onAC ? "on-ac" : "on-battery";
    // Minutes; the settings dialog's lowest step, 14, is its "Never", and the default.
    const std::optional<int64_t> minutes = properties.count(base + "inactivity-" + suffix) != 0
        ? integerValue(properties, base + "inactivity-" + suffix)
        : std::optional<int64_t>(14);
    // 14 means never whether it was written or taken as the default for a missing key.
    if (minutes == 14)
        return IdleSleep::never;
    // Zero, a negative value or a non-decimal value gives unknown.
    if (!minutes || *minutes <= 0)
        return IdleSleep::unknown;
    // 1 suspends, 2 hibernates, and suspending is the default.
    static const Table modes{{"1", IdleSleep::suspends}, {"2", IdleSleep::suspends}};
    const std::string mode = base + "inactivity-sleep-mode-" + suffix;
    // A missing mode key suspends, while a mode other than "1" or "2" gives unknown.
    return properties.count(mode) != 0 ? lookUp(modes, value(properties, mode)) : IdleSleep::suspends;
}

namespace {

// A KConfig file's entries by group path ("AC/SuspendSession" for "[AC][SuspendSession]").
std::map<std::string, Settings> kconfigGroups(std::string_view text)
{
    std::map<std::string, Settings> groups;
    // Entries above the first header have no group and are dropped. A repeated header returns to
    // the same map, and a repeated key keeps its first value.
    Settings *group = nullptr;
    for (std::string_view line : lines(text)) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            std::string path;
            // Each bracketed part adds one path segment, so "[AC][SuspendSession]" gives
            // "AC/SuspendSession". An unclosed bracket ends the path where it stands.
            while (line.size() >= 2 && line.front() == '[') {
                const size_t close = line.find(']');
                if (close == std::string_view::npos)
                    break;
                path += (path.empty() ? "" : "/") + std::string(line.substr(1, close - 1));
                line.remove_prefix(close + 1);
            }
            // The pointer stays valid while later headers insert further groups, because std::map
            // insertions never move existing entries.
            group = &groups[path];
            continue;
        }
        const size_t equals = line.find('=');
        if (group && equals != std::string_view::npos)
            group->emplace(std::string(trimmed(line.substr(0, equals))), std::string(trimmed(line.substr(equals + 1))));
    }
    return groups;
}

bool hasProfile(const std::map<std::string, Settings> &groups, const std::string &profile)
{
    return std::any_of(groups.begin(), groups.end(), [&](const auto &group) {
        // The trailing slash keeps "Battery" from matching a group such as "BatteryX/...";
        // "LowBattery/..." cannot match either, because the test is anchored at the start.
        return group.first == profile || group.first.rfind(profile + "/", 0) == 0;
    });
}

IdleSleep plasmaProfile(const std::map<std::string, Settings> &groups, const std::string &profile)
{
    // A profile without its suspend action does not suspend; a file without the profile is one
    // PowerDevil has not written yet, and then its defaults decide.
    if (!hasProfile(groups, profile))
        return IdleSleep::unknown;
    const auto action = groups.find(profile + "/SuspendSession");
    // The profile exists but has no suspend group, so nothing suspends the machine.
    if (action == groups.end())
        return IdleSleep::never;
    // None, lock the screen, turn it off, toggle it; suspend, hibernate, hybrid sleep, power off,
    // the logout dialog (which acts once its countdown ends).
    static const Table types{
        {"0", IdleSleep::never},    {"32", IdleSleep::never},   {"64", IdleSleep::never},
        {"128", IdleSleep::never},  {"1", IdleSleep::suspends}, {"2", IdleSleep::suspends},
        {"4", IdleSleep::suspends}, {"8", IdleSleep::suspends}, {"16", IdleSleep::suspends},
    };
    const std::optional<int64_t> idleMs = integerValue(action->second, "idleTime");
    // An idle time that is missing, unreadable or not positive gives unknown rather than trusting
    // the type.
    if (!idleMs || *idleMs <= 0)
        return IdleSleep::unknown;
    return lookUp(types, value(action->second, "suspendType"));
}

} // namespace

IdleSleep plasma(std::string_view profiles, std::string_view powerdevilrc, bool onAC)
{
    // If any of the three profiles appears in the second file, the answer is unknown and the first
    // file is never consulted.
    const auto plasma6 = kconfigGroups(powerdevilrc);
    for (const char *profile : {"AC", "Battery", "LowBattery"}) {
        if (hasProfile(plasma6, profile))
            return IdleSleep::unknown;
    }
    const auto groups = kconfigGroups(profiles);
    if (onAC)
        return plasmaProfile(groups, "AC");
    // The low-battery profile takes over as the charge runs low.
    return both(plasmaProfile(groups, "Battery"), plasmaProfile(groups, "LowBattery"));
}

IdleSleep logind(std::string_view idleAction)
{
    static const Table actions{
        {"ignore", IdleSleep::never},          {"lock", IdleSleep::never},
        {"suspend", IdleSleep::suspends},      {"hibernate", IdleSleep::suspends},
        {"hybrid-sleep", IdleSleep::suspends}, {"suspend-then-hibernate", IdleSleep::suspends},
    };
    // Any word outside the table, the empty text included, gives unknown.
    const auto found = actions.find(idleAction);
    return found == actions.end() ? IdleSleep::unknown : found->second;
}

IdleSleep both(IdleSleep desktop, IdleSleep logind)
{
    // Suspending on either side wins: (unknown, suspends) gives suspends, and (never, unknown)
    // gives unknown, because never needs both sides to agree.
    if (desktop == IdleSleep::suspends || logind == IdleSleep::suspends)
        return IdleSleep::suspends;
    if (desktop == IdleSleep::never && logind == IdleSleep::never)
        return IdleSleep::never;
    return IdleSleep::unknown;
}

} // namespace tamb::IdleSleepReading
