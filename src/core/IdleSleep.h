#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tamb {

// Whether the system suspends by itself after a while without input. `suspends` stands for any
// action that ends the work on its own (suspend, hibernate, power off, logging out); `unknown` for
// whatever is not known to mean one or the other, which shows the same as `suspends`: a "never"
// said wrongly would tell the user tamb is not needed.
enum class IdleSleep { suspends, never, unknown };

// The readers of the places Linux keeps that setting: the desktop's power manager, with one value
// for mains and one for battery, and systemd-logind's IdleAction.
namespace IdleSleepReading {

enum class PowerManager { none, gnome, cinnamon, mate, xfce, kde, other };

// The well-known names the power managers own on the session bus.
inline constexpr const char *gnomeBusName = "org.gnome.SettingsDaemon.Power";
inline constexpr const char *cinnamonBusName = "org.cinnamon.SettingsDaemon.Power";
inline constexpr const char *mateBusName = "org.mate.PowerManager";
inline constexpr const char *xfceBusName = "org.xfce.PowerManager";
inline constexpr const char *kdeBusName = "org.kde.Solid.PowerManagement";
// Owned by a power manager that is none of those above (LXQt's, and XFCE's and KDE's as well).
inline constexpr const char *freedesktopBusName = "org.freedesktop.PowerManagement";

// Their settings: GSettings schemas, and XFCE's xfconf channel.
inline constexpr const char *gnomeSchema = "org.gnome.settings-daemon.plugins.power";
inline constexpr const char *cinnamonSchema = "org.cinnamon.settings-daemon.plugins.power";
inline constexpr const char *mateSchema = "org.mate.power-manager";
inline constexpr const char *xfceChannel = "xfce4-power-manager";
inline constexpr const char *xfcePropertyBase = "/xfce4-power-manager";

// The power manager that runs, from the names owned on the session bus.
PowerManager powerManagerFrom(const std::vector<std::string> &busNames);
// Whether a desktop named in XDG_CURRENT_DESKTOP (a colon-separated list, "ubuntu:GNOME") starts a
// power manager of its own: while none of the names above is on the bus, it may be starting.
bool desktopBringsPowerManager(std::string_view currentDesktop);

// Keys and their values, as text.
using Settings = std::map<std::string, std::string>;
// What `gsettings list-recursively SCHEMA` prints, one "SCHEMA KEY VALUE" a line, for `schema`'s
// own keys; values in GVariant's text ("'suspend'", "1200", "uint32 5").
Settings gsettingsListing(std::string_view text, std::string_view schema);

// GNOME's and Cinnamon's settings daemons (sleep-inactive-ac-type, sleep-inactive-ac-timeout, and
// the same for battery).
IdleSleep gnome(const Settings &settings, bool onAC);
// MATE's power manager (action-sleep-type-ac, sleep-computer-ac, and the same for battery).
IdleSleep mate(const Settings &settings, bool onAC);
// XFCE's power manager: its channel's properties by path ("/xfce4-power-manager/inactivity-on-ac"),
// values as text ("14", "true"); a property absent has the power manager's default.
IdleSleep xfce(const Settings &properties, bool onAC);
// KDE Plasma 5's power profiles (the text of powermanagementprofilesrc), with the text of
// powerdevilrc, where Plasma 6 keeps its profiles instead.
IdleSleep plasma(std::string_view profiles, std::string_view powerdevilrc, bool onAC);
// logind's IdleAction.
IdleSleep logind(std::string_view idleAction);

// The desktop's and logind's together: logind acts on an idle session whatever the desktop does.
IdleSleep both(IdleSleep desktop, IdleSleep logind);

} // namespace IdleSleepReading

} // namespace tamb
