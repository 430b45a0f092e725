/*
 * Tests IdleSleepReading, which decides from a desktop's power settings whether the machine will
 * suspend when idle, answering never, suspends or unknown. Settings come from a gsettings listing
 * filtered to one schema, MATE and XFCE key maps, Plasma's profile files, or logind's idle action,
 * and both combines the desktop's answer with logind's. powerManagerFrom picks the running manager
 * from bus names, and desktopBringsPowerManager tells from the desktop name whether one is
 * expected. Unrecognised or missing values give unknown rather than a guess.
 */
#include "core/IdleSleep.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace tamb;
using namespace tamb::IdleSleepReading;

namespace tamb {
// Lets gtest print IdleSleep values by name in failure messages. It sits in namespace tamb so that
// argument-dependent lookup finds it.
inline void PrintTo(IdleSleep value, std::ostream *out)
{
    *out << (value == IdleSleep::never ? "never" : value == IdleSleep::suspends ? "suspends" : "unknown");
}
} // namespace tamb

namespace {

constexpr IdleSleep never = IdleSleep::never;
constexpr IdleSleep suspends = IdleSleep::suspends;
constexpr IdleSleep unknown = IdleSleep::unknown;

// A listing as `gsettings list-recursively` prints it, with another schema's line among them.
std::string listing(const std::string &keys)
{
    // The foreign line sets the same key to 0, so a reader that ignored the schema would wrongly
    // answer never for a 1200 s timeout.
    return "org.other.schema sleep-inactive-ac-timeout 0\n" + keys;
}

} // namespace

TEST(IdleSleep, GsettingsListingKeepsTheSchemasOwnKeysWithoutTypeOrQuotes)
{
    // Only lines whose first field equals the schema exactly are kept, so power-x is dropped. A
    // line with no value is skipped, single quotes are stripped, and a leading type word such as
    // uint32 is removed from the value.
    const Settings settings =
        gsettingsListing("org.gnome.settings-daemon.plugins.power sleep-inactive-ac-type 'nothing'\n"
                         "org.gnome.settings-daemon.plugins.power idle-dim true\n"
                         "org.gnome.settings-daemon.plugins.power-x sleep-inactive-ac-timeout 5\n"
                         "org.gnome.settings-daemon.plugins.power sleep-inactive-ac-timeout 1200\n"
                         "org.gnome.settings-daemon.plugins.power idle-brightness uint32 30\n"
                         "org.gnome.settings-daemon.plugins.power broken\n",
                         gnomeSchema);
    EXPECT_EQ(settings,
              (Settings{{"sleep-inactive-ac-type", "nothing"},
                        {"idle-dim", "true"},
                        {"sleep-inactive-ac-timeout", "1200"},
                        {"idle-brightness", "30"}}));
}

// GNOME's and Cinnamon's settings daemons: the timeout in seconds (0: never), then the action.
TEST(IdleSleep, GnomeTable)
{
    // A timeout of 0, or the action nothing or blank, gives never. suspend, hibernate, shutdown,
    // interactive and logout give suspends. An unknown action, a negative or missing timeout, or a
    // missing action gives unknown. On battery the battery keys are read instead of the ac ones.
    const struct {
        const char *name;
        std::string keys;
        bool onAC;
        IdleSleep expected;
    } cases[] = {
        {"the default", "sleep-inactive-ac-type 'suspend'\nsleep-inactive-ac-timeout 1200", true, suspends},
        {"timeout 0", "sleep-inactive-ac-type 'suspend'\nsleep-inactive-ac-timeout 0", true, never},
        {"nothing", "sleep-inactive-ac-type 'nothing'\nsleep-inactive-ac-timeout 1200", true, never},
        {"blank", "sleep-inactive-ac-type 'blank'\nsleep-inactive-ac-timeout 1200", true, never},
        {"hibernate", "sleep-inactive-ac-type 'hibernate'\nsleep-inactive-ac-timeout 60", true, suspends},
        {"shutdown", "sleep-inactive-ac-type 'shutdown'\nsleep-inactive-ac-timeout 60", true, suspends},
        {"interactive powers off after its dialog's minute",
         "sleep-inactive-ac-type 'interactive'\n"
         "sleep-inactive-ac-timeout 60",
         true, suspends},
        {"logout ends the agents too", "sleep-inactive-ac-type 'logout'\nsleep-inactive-ac-timeout 60", true, suspends},
        {"an action unheard of", "sleep-inactive-ac-type 'dance'\nsleep-inactive-ac-timeout 60", true, unknown},
        {"a negative timeout", "sleep-inactive-ac-type 'suspend'\nsleep-inactive-ac-timeout -5", true, unknown},
        {"no timeout", "sleep-inactive-ac-type 'suspend'", true, unknown},
        {"no action", "sleep-inactive-ac-timeout 60", true, unknown},
        {"nothing read", "", true, unknown},
        // Mains and battery have settings of their own.
        {"battery read on battery",
         "sleep-inactive-ac-type 'suspend'\nsleep-inactive-ac-timeout 60\n"
         "sleep-inactive-battery-type 'nothing'\nsleep-inactive-battery-timeout 60",
         false, never},
        {"mains read on mains",
         "sleep-inactive-ac-type 'suspend'\nsleep-inactive-ac-timeout 60\n"
         "sleep-inactive-battery-type 'nothing'\nsleep-inactive-battery-timeout 60",
         true, suspends},
    };
    for (const auto &c : cases) {
        std::string keys;
        // Prefixes each key line with the GNOME schema and a space and ends it with a newline. For
        // the last line find returns npos, which min clamps to the size.
        for (size_t start = 0; start < c.keys.size();) {
            const size_t end = std::min(c.keys.find('\n', start), c.keys.size());
            keys += std::string(gnomeSchema) + " " + c.keys.substr(start, end - start) + "\n";
            start = end + 1;
        }
        EXPECT_EQ(gnome(gsettingsListing(listing(keys), gnomeSchema), c.onAC), c.expected) << c.name;
        // Cinnamon's schema has the same keys.
        std::string cinnamonKeys = keys;
        // Replaces each occurrence of the GNOME schema name with Cinnamon's. The resulting listing
        // lacks the foreign line that listing adds.
        for (size_t at = 0; (at = cinnamonKeys.find(gnomeSchema, at)) != std::string::npos;)
            cinnamonKeys.replace(at, std::string(gnomeSchema).size(), cinnamonSchema);
        EXPECT_EQ(gnome(gsettingsListing(cinnamonKeys, cinnamonSchema), c.onAC), c.expected) << c.name;
    }
}

// MATE's power manager: sleep-computer-* in seconds (0: never, the default), action-sleep-type-*.
TEST(IdleSleep, MateTable)
{
    // A timeout of 0 gives never whatever the action. suspend, hibernate, shutdown and interactive
    // give suspends, and nothing and blank give never. Unlike GNOME, logout gives unknown. A
    // timeout that is not a number, or keys only for the other power source, also give unknown.
    const struct {
        const char *name;
        Settings settings;
        bool onAC;
        IdleSleep expected;
    } cases[] = {
        {"the defaults", {{"sleep-computer-ac", "0"}, {"action-sleep-type-ac", "suspend"}}, true, never},
        {"suspend", {{"sleep-computer-ac", "600"}, {"action-sleep-type-ac", "suspend"}}, true, suspends},
        {"hibernate", {{"sleep-computer-battery", "600"}, {"action-sleep-type-battery", "hibernate"}}, false, suspends},
        {"shutdown", {{"sleep-computer-ac", "600"}, {"action-sleep-type-ac", "shutdown"}}, true, suspends},
        {"interactive", {{"sleep-computer-ac", "600"}, {"action-sleep-type-ac", "interactive"}}, true, suspends},
        {"nothing", {{"sleep-computer-ac", "600"}, {"action-sleep-type-ac", "nothing"}}, true, never},
        {"blank", {{"sleep-computer-ac", "600"}, {"action-sleep-type-ac", "blank"}}, true, never},
        {"an action unheard of", {{"sleep-computer-ac", "600"}, {"action-sleep-type-ac", "logout"}}, true, unknown},
        {"not a number", {{"sleep-computer-ac", "ten"}, {"action-sleep-type-ac", "suspend"}}, true, unknown},
        {"mains' key on battery", {{"sleep-computer-ac", "0"}, {"action-sleep-type-ac", "nothing"}}, false, unknown},
        // GNOME's keys mean nothing to MATE.
        {"GNOME's keys", {{"sleep-inactive-ac-timeout", "0"}}, true, unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mate(c.settings, c.onAC), c.expected) << c.name;
}

// XFCE's power manager: inactivity-on-* in minutes, 14 ("Never") by default; the mode 1 suspends,
// 2 hibernates; presentation mode skips the action.
TEST(IdleSleep, XfceTable)
{
    const std::string base = "/xfce4-power-manager/";
    // Absent keys take the defaults, so an empty channel means never. 14 means never while 0 is
    // unknown. An absent mode suspends, 1 and 2 give suspends, and other modes give unknown.
    // presentation-mode true overrides the answer to never.
    const struct {
        const char *name;
        Settings properties;
        bool onAC;
        IdleSleep expected;
    } cases[] = {
        {"an empty channel: the defaults", {}, true, never},
        {"14 is never", {{base + "inactivity-on-ac", "14"}}, true, never},
        {"30 minutes, the default mode", {{base + "inactivity-on-ac", "30"}}, true, suspends},
        {"suspend", {{base + "inactivity-on-ac", "30"}, {base + "inactivity-sleep-mode-on-ac", "1"}}, true, suspends},
        {"hibernate",
         {{base + "inactivity-on-battery", "30"}, {base + "inactivity-sleep-mode-on-battery", "2"}},
         false,
         suspends},
        {"a mode unheard of",
         {{base + "inactivity-on-ac", "30"}, {base + "inactivity-sleep-mode-on-ac", "7"}},
         true,
         unknown},
        {"0 is not the dialog's never", {{base + "inactivity-on-ac", "0"}}, true, unknown},
        {"not a number", {{base + "inactivity-on-ac", "soon"}}, true, unknown},
        {"presentation mode", {{base + "inactivity-on-ac", "30"}, {base + "presentation-mode", "true"}}, true, never},
        {"presentation mode off",
         {{base + "inactivity-on-ac", "30"}, {base + "presentation-mode", "false"}},
         true,
         suspends},
        {"battery's own", {{base + "inactivity-on-ac", "14"}, {base + "inactivity-on-battery", "20"}}, false, suspends},
        {"mains' own", {{base + "inactivity-on-ac", "14"}, {base + "inactivity-on-battery", "20"}}, true, never},
    };
    for (const auto &c : cases)
        EXPECT_EQ(xfce(c.properties, c.onAC), c.expected) << c.name;
}

// KDE Plasma 5's profiles: an action group present acts, one absent does not; the battery's two
// profiles both count.
TEST(IdleSleep, PlasmaTable)
{
    // An AC profile that suspends 10 minutes after idle, next to a display group that must not
    // count.
    const std::string suspendAfter10 = "[AC]\nicon=battery-charging\n\n[AC][SuspendSession]\nidleTime=600000\n"
                                       "suspendThenHibernate=false\nsuspendType=1\n\n[AC][DPMSControl]\nidleTime=600\n";
    const std::string batteryNever = "[Battery]\nicon=battery-060\n\n[Battery][DimDisplay]\nidleTime=120000\n"
                                     "[LowBattery][DPMSControl]\nidleTime=120\n";
    // A SuspendSession group with idleTime acts by suspendType: 1, 2, 4, 8 and 16 give suspends,
    // 32 and 64 give never, and other values give unknown. No such group means never, and a group
    // without idleTime gives unknown. On battery, Battery and LowBattery must both be present:
    // never if neither suspends, suspends if either does. A powerdevilrc holding an
    // [AC][SuspendAndShutdown] group turns the older profiles' answer into unknown. Comment lines
    // and spaces around = are ignored.
    const struct {
        const char *name;
        std::string profiles;
        std::string powerdevilrc;
        bool onAC;
        IdleSleep expected;
    } cases[] = {
        {"suspend after 10 minutes", suspendAfter10, "", true, suspends},
        {"no suspend action in the profile", "[AC][DPMSControl]\nidleTime=600\n", "", true, never},
        {"lock the screen", "[AC][SuspendSession]\nidleTime=600000\nsuspendType=32\n", "", true, never},
        {"turn the screen off", "[AC][SuspendSession]\nidleTime=600000\nsuspendType=64\n", "", true, never},
        {"hibernate", "[AC][SuspendSession]\nidleTime=600000\nsuspendType=2\n", "", true, suspends},
        {"hybrid", "[AC][SuspendSession]\nidleTime=600000\nsuspendType=4\n", "", true, suspends},
        {"shut down", "[AC][SuspendSession]\nidleTime=600000\nsuspendType=8\n", "", true, suspends},
        {"the logout dialog", "[AC][SuspendSession]\nidleTime=600000\nsuspendType=16\n", "", true, suspends},
        {"a type unheard of", "[AC][SuspendSession]\nidleTime=600000\nsuspendType=3\n", "", true, unknown},
        {"no idle time", "[AC][SuspendSession]\nsuspendType=1\n", "", true, unknown},
        {"no file", "", "", true, unknown},
        {"no such profile", batteryNever, "", true, unknown},
        {"both battery profiles never", batteryNever, "", false, never},
        {"the low-battery profile suspends",
         batteryNever + "[LowBattery][SuspendSession]\nidleTime=300000\nsuspendType=1\n", "", false, suspends},
        {"no low-battery profile", "[Battery][DimDisplay]\nidleTime=120000\n", "", false, unknown},
        {"comments and spaces", "# a comment\n[AC][DPMSControl]\n idleTime = 600 \n", "", true, never},
        // Plasma 6 keeps its profiles in powerdevilrc: the older file is not what it reads.
        {"Plasma 6", "[AC][DPMSControl]\nidleTime=600\n", "[AC][SuspendAndShutdown]\nAutoSuspendAction=1\n", true,
         unknown},
        {"Plasma 5's powerdevilrc", "[AC][DPMSControl]\nidleTime=600\n", "[BatteryManagement]\nBatteryLowLevel=10\n",
         true, never},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plasma(c.profiles, c.powerdevilrc, c.onAC), c.expected) << c.name;
}

TEST(IdleSleep, LogindTable)
{
    // Only the exact lowercase ignore and lock give never, and the four sleep actions give
    // suspends. poweroff, the empty string and a capitalised word give unknown.
    const struct {
        const char *action;
        IdleSleep expected;
    } cases[] = {
        {"ignore", never},          {"lock", never},
        {"suspend", suspends},      {"hibernate", suspends},
        {"hybrid-sleep", suspends}, {"suspend-then-hibernate", suspends},
        {"poweroff", unknown},      {"", unknown},
        {"Ignore", unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(logind(c.action), c.expected) << c.action;
}

TEST(IdleSleep, NeverOnlyWhenTheDesktopAndLogindBothSaySo)
{
    for (IdleSleep desktop : {never, suspends, unknown}) {
        for (IdleSleep fromLogind : {never, suspends, unknown}) {
            // suspends from either source wins, and never needs both sources. Everything else, for
            // example never paired with unknown, is unknown.
            const IdleSleep expected = desktop == suspends || fromLogind == suspends ? suspends
                : desktop == never && fromLogind == never                            ? never
                                                                                     : unknown;
            EXPECT_EQ(both(desktop, fromLogind), expected);
        }
    }
}

TEST(IdleSleep, ThePowerManagerThatRuns)
{
    // Bus names match whole, so Power.Screen is not GNOME's, and unique names such as :1.4 are
    // ignored. The generic org.freedesktop.PowerManagement gives other only when no specific
    // manager is listed, and MATE and XFCE win over it in either order.
    const struct {
        std::vector<std::string> names;
        PowerManager expected;
    } cases[] = {
        {{}, PowerManager::none},
        {{":1.4", "org.freedesktop.Notifications"}, PowerManager::none},
        {{"org.gnome.SettingsDaemon.Power", ":1.9"}, PowerManager::gnome},
        {{"org.cinnamon.SettingsDaemon.Power"}, PowerManager::cinnamon},
        {{"org.mate.PowerManager", "org.freedesktop.PowerManagement"}, PowerManager::mate},
        {{"org.freedesktop.PowerManagement", "org.xfce.PowerManager"}, PowerManager::xfce},
        {{"org.kde.Solid.PowerManagement"}, PowerManager::kde},
        // Another power manager (LXQt's) runs: what it does is not known.
        {{"org.freedesktop.PowerManagement"}, PowerManager::other},
        {{"org.gnome.SettingsDaemon.Power.Screen"}, PowerManager::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(powerManagerFrom(c.names), c.expected) << (c.names.empty() ? "" : c.names.front());
}

TEST(IdleSleep, DesktopsThatBringAPowerManager)
{
    // A known name anywhere in a colon-separated list counts, as with ubuntu:GNOME. Names match
    // whole, so GNOMEish does not count, and an empty string brings no manager.
    const struct {
        const char *desktop;
        bool brings;
    } cases[] = {
        {"GNOME", true}, {"ubuntu:GNOME", true}, {"X-Cinnamon", true},    {"MATE", true},      {"XFCE", true},
        {"KDE", true},   {"Budgie:GNOME", true}, {"LXQt", true},          {"Unity", true},     {"", false},
        {"i3", false},   {"openbox", false},     {"sway:wlroots", false}, {"GNOMEish", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(desktopBringsPowerManager(c.desktop), c.brings) << c.desktop;
}
