#include "platform/linux/DesktopUrlOpener.h"
#include "platform/linux/X11AppActivator.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>
#include <optional>
#include <string>

namespace tamb {
namespace {

// Polls without an event loop; these ports need none.
bool eventually(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QThread::msleep(10);
    }
    return true;
}

TEST(DesktopUrlOpener, WithoutGuiHandsTheUrlToTheOpenerCommandAsOneArgument)
{
    QTemporaryDir dir;
    const QString opener = dir.filePath("xdg-open");
    const QString record = dir.filePath("arguments");
    {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                         .arg(record)
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    DesktopUrlOpener urlOpener(opener);
    EXPECT_TRUE(urlOpener.open(QUrl("vek://settings/server")));
    ASSERT_TRUE(eventually([&] { return QFile::exists(record); }));
    QFile result(record);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll().toStdString(), "1\nvek://settings/server\n");
}

TEST(DesktopUrlOpener, RefusesWhatIsNoAbsoluteUrlAndReportsAMissingOpener)
{
    DesktopUrlOpener urlOpener("/nonexistent/xdg-open");
    EXPECT_FALSE(urlOpener.open(QUrl("-n")));
    EXPECT_FALSE(urlOpener.open(QUrl()));
    EXPECT_FALSE(urlOpener.open(QUrl("vek://settings/server")));
}

// A private X server for the activation tests; it stands in for a desktop whose window manager
// keeps _NET_CLIENT_LIST (the test keeps it itself).
class VirtualDisplay : public testing::Test
{
protected:
    void SetUp() override
    {
        server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        ASSERT_TRUE(server.waitForStarted(10000)) << "Xvfb is needed (package xvfb)";
        QByteArray number;
        ASSERT_TRUE(eventually([&] {
            server.waitForReadyRead(100);
            number += server.readAllStandardOutput();
            return number.contains('\n');
        }, 30000));
        name = ":" + number.trimmed().toStdString();
        display = XOpenDisplay(name.c_str());
        ASSERT_NE(display, nullptr);
        root = DefaultRootWindow(display);
    }

    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
        server.terminate();
        server.waitForFinished(10000);
    }

    Window windowOf(unsigned long pid)
    {
        const Window window = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        return window;
    }

    void manage(std::vector<Window> windows)
    {
        std::vector<unsigned long> ids(windows.begin(), windows.end());
        XChangeProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(ids.data()), int(ids.size()));
        XSelectInput(display, root, SubstructureNotifyMask);
        XSync(display, False);
    }

    // The activation request the window manager would have received.
    std::optional<XClientMessageEvent> request(int timeoutMs = 10000)
    {
        std::optional<XClientMessageEvent> found;
        eventually([&] {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == ClientMessage)
                    found = event.xclient;
            }
            return found.has_value();
        }, timeoutMs);
        return found;
    }

    QProcess server;
    std::string name;
    Display *display = nullptr;
    Window root = 0;
};

TEST_F(VirtualDisplay, ActivationAsksForTheWindowOfTheProcess)
{
    const Window other = windowOf(111);
    const Window wanted = windowOf(222);
    manage({other, wanted});

    X11AppActivator activator(name);
    EXPECT_TRUE(activator.activate(222));
    const std::optional<XClientMessageEvent> message = request();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->window, wanted);
    EXPECT_EQ(message->message_type, XInternAtom(display, "_NET_ACTIVE_WINDOW", False));
    EXPECT_EQ(message->format, 32);
    EXPECT_EQ(message->data.l[0], 2);
}

TEST_F(VirtualDisplay, NoWindowOfTheProcessOrNoDisplayActivatesNothing)
{
    const Window gone = windowOf(333);
    manage({windowOf(111), gone});
    XDestroyWindow(display, gone); // still listed: the lookup must survive the error
    XSync(display, False);

    EXPECT_FALSE(X11AppActivator(name).activate(333));
    EXPECT_FALSE(X11AppActivator(name).activate(444));
    EXPECT_FALSE(X11AppActivator(name).activate(0));
    EXPECT_FALSE(X11AppActivator("").activate(111));
    EXPECT_FALSE(X11AppActivator(":4242").activate(111));
    XSync(display, False);
    EXPECT_FALSE(request(300));
}

} // namespace
} // namespace tamb
