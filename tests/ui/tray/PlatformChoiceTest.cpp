/*
 * Checks that preferredPlatform yields "xcb" only when WAYLAND_DISPLAY and DISPLAY are both
 * non-empty and QT_QPA_PLATFORM is unset or empty. Every other mix here yields no preference. The
 * environment helper builds each case from literal pairs.
 */
#include "ui/tray/PlatformChoice.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using tamb::preferredPlatform;

namespace {

// Starts from an empty environment rather than the system one, so the test machine's own variables
// cannot sway any case.
QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> values)
{
    QProcessEnvironment result;
    for (const auto &[name, value] : values)
        result.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return result;
}

TEST(PlatformChoice, X11UnderWaylandOnlyWhereXWaylandRunsAndNobodyChose)
{
    EXPECT_EQ(preferredPlatform(environment({{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}})), "xcb");
    // An empty choice is no choice.
    EXPECT_EQ(
        preferredPlatform(environment({{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", ""}})),
        "xcb");
    EXPECT_EQ(preferredPlatform(
                  environment({{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}})),
              std::nullopt);
    EXPECT_EQ(preferredPlatform(environment({{"WAYLAND_DISPLAY", "wayland-0"}})), std::nullopt);
    EXPECT_EQ(preferredPlatform(environment({{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}})), std::nullopt);
    EXPECT_EQ(preferredPlatform(environment({{"DISPLAY", ":0"}})), std::nullopt);
    EXPECT_EQ(preferredPlatform(environment({})), std::nullopt);
}

} // namespace
