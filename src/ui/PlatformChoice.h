#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace tamb {

// The Qt platform tamb asks for, or none to leave the choice to Qt (and to the user's
// QT_QPA_PLATFORM). A Wayland client cannot place its own windows, so the panel could not hang
// under the icon: where XWayland runs too (DISPLAY set beside WAYLAND_DISPLAY), tamb is an X11
// client. Read before the application object exists.
std::optional<QString> preferredPlatform(const QProcessEnvironment &environment);

} // namespace tamb
