// Which tray hosts draw the eye's symbolic icon in their bar's text colour: those get its name, the
// others the pixels, which read on any bar.

#include "ui/tray/TrayHost.h"

#include <gtest/gtest.h>

namespace tamb {
namespace {

struct HostCase {
    const char *program;
    bool tints;
};

TEST(TrayHost, OnlyHostsKnownToTintSymbolicIconsAreTakenAsTinting)
{
    const HostCase cases[] = {
        {"/usr/bin/xfce4-panel", true},
        {"xfce4-panel", true},
        {"/usr/lib/x86_64-linux-gnu/xfce4/panel/wrapper-2.0", true},
        {"/usr/bin/gnome-shell", true},
        {"/usr/bin/plasmashell", true},
        {"/usr/bin/kded5", true},
        {"kded6", true},
        // MATE's notification area shows the installed grey as it is: faint on its light bar.
        {"/usr/lib/mate-panel/notification-area-applet", false},
        {"/usr/bin/mate-panel", false},
        {"/usr/bin/python3", false},
        {"/opt/other/wrapper-2.0", false},
        {"/usr/bin/xfce4-panel-helper", false},
        {"", false},
    };
    for (const HostCase &c : cases)
        EXPECT_EQ(hostTintsSymbolicIcons(QString::fromUtf8(c.program)), c.tints) << c.program;
}

} // namespace
} // namespace tamb
