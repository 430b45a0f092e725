// The main() of the tray tests: a real X screen (Xvfb) and a private session bus with a tray's
// StatusNotifierWatcher, set up before the QApplication so that Qt's tray talks to them.
#include "TrayDesktop.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv)
{
    tamb::test::TrayDesktop desktop;
    if (!desktop.start()) {
        std::fputs("the tray tests need Xvfb and dbus-daemon\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    tamb::test::TrayDesktop::setUpApplication();
    // The tray looks for its watcher once per process, when the first icon is made.
    if (!desktop.startWatcher()) {
        std::fputs("the StatusNotifierWatcher stand-in did not start (python3-dbusmock)\n", stderr);
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
