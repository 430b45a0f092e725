#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>
#include <string>

namespace tamb {

// The Qt platform tamb asks for, or none to leave the choice to Qt (and to the user's
// QT_QPA_PLATFORM). A Wayland client cannot place its own windows, so the panel could not hang
// under the icon: where XWayland runs too (DISPLAY set beside WAYLAND_DISPLAY), tamb is an X11
// client. Read before the application object exists.
std::optional<QString> preferredPlatform(const QProcessEnvironment &environment);

// Why the interface's platform can't start here (a DISPLAY naming no X server, a Wayland display
// without Qt's Wayland platform, an unknown QT_QPA_PLATFORM), or none when it can. Qt ends the
// process when its platform fails, so a short-lived child process tries it first; the reason is
// the first line Qt wrote there. Call before the application object exists, with main's
// arguments.
std::optional<std::string> interfaceCannotStart(int argc, char *argv[]);

} // namespace tamb
