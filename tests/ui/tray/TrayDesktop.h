#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace tamb::test {

// A desktop for the tray tests, started before the QApplication so that Qt connects to it: an
// Xvfb screen, a private session bus, and (after the application exists) a StatusNotifierWatcher
// stand-in from python-dbusmock. The process's environment points at them.
class TrayDesktop {
public:
    static constexpr int screenWidth = 1280;
    static constexpr int screenHeight = 800;

    // Starts the screen and the bus and points DISPLAY, DBUS_SESSION_BUS_ADDRESS and the XDG
    // directories at them (a temporary home); false when either did not start.
    bool start();
    // For the QApplication once made: tamb's own settings (closing a window never quits) and one
    // packaged font family, so that text metrics are the same on every machine.
    static void setUpApplication();
    // Starts the watcher on the bus and waits until it answers.
    bool startWatcher();
    ~TrayDesktop();

    QString display() const { return m_display; }
    QString sessionBus() const { return m_sessionBus; }
    QString home() const { return m_home; }

private:
    pid_t m_xvfb = -1;
    pid_t m_bus = -1;
    pid_t m_watcher = -1;
    QString m_display;
    QString m_sessionBus;
    QString m_home;
};

TrayDesktop &trayDesktop();

// A connection of the test's own to the desktop's bus, as a tray host has.
QDBusConnection tester();
// The services that registered an item with the watcher, oldest first.
QStringList registeredItems();

} // namespace tamb::test
