/*
 * Asks for xcb only when both WAYLAND_DISPLAY and DISPLAY are set and QT_QPA_PLATFORM is not;
 * otherwise Qt chooses.
 */
#include "PlatformChoice.h"

namespace tamb {

std::optional<QString> preferredPlatform(const QProcessEnvironment &environment)
{
    const auto given = [&](const char *name) { return !environment.value(QString::fromLatin1(name)).isEmpty(); };
    if (given("WAYLAND_DISPLAY") && given("DISPLAY") && !given("QT_QPA_PLATFORM"))
        return QStringLiteral("xcb");
    return std::nullopt;
}

} // namespace tamb
