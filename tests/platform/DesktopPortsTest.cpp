/*
 * Tests the Linux desktop ports. DesktopUrlOpener and DesktopLauncher are run against a shell
 * script put in place of xdg-open, which records its arguments, and X11AppActivator against a
 * private Xvfb server. Opener outcomes are checked only through the callback on the event loop,
 * and the callback must not fire inside open(). The launcher tests cover argument passing, exit
 * status, a program that stays running and a context destroyed before the answer. The
 * VirtualDisplay fixture plays the window manager: it sets _NET_CLIENT_LIST itself and watches the
 * root window for the client message that activation sends.
 */
#include "platform/linux/DesktopLauncher.h"
#include "platform/linux/DesktopUrlOpener.h"
#include "platform/linux/X11AppActivator.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <string>

namespace tamb {
namespace {

// Polls without an event loop; these ports need none.
bool eventually(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    // Polls every 10 ms and tries once more after the deadline, so a condition met during the last
    // sleep still counts.
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QThread::msleep(10);
    }
    return true;
}

// The outcome an open reports, waited for on the event loop.
std::optional<OpenOutcome> outcomeOf(UrlOpener &opener, const QUrl &url)
{
    // The callback is tied to this context, and told stays empty, giving nullopt, if the wait ends
    // without an outcome.
    QObject context;
    std::optional<OpenOutcome> told;
    opener.open(url, &context, [&](OpenOutcome outcome) { told = outcome; });
    EXPECT_FALSE(told.has_value()) << "told inside open()";
    test::waitFor([&] { return told.has_value(); });
    return told;
}

// A stand-in opener that records its arguments, one a line after their count, and then runs `body`.
QString standInOpener(const QTemporaryDir &dir, const QString &body)
{
    // The script writes $# and then each argument on its own line, so a URL split in two would
    // show a count of 2. The record file's path is single-quoted for the shell, and the body runs
    // afterwards. Owner execute permission lets the port run it directly.
    const QString opener = dir.filePath("xdg-open");
    QFile script(opener);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1'\n%2\n")
                     .arg(dir.filePath("arguments"), body)
                     .toUtf8());
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return opener;
}

QString readText(const QString &path)
{
    QFile file(path);
    // A missing file reads as an empty string, which tells a test the opener never ran.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(DesktopUrlOpener, HandsTheUrlToTheOpenerCommandAsOneArgument)
{
    QTemporaryDir dir;
    DesktopUrlOpener urlOpener(standInOpener(dir, "exit 0"));
    EXPECT_EQ(outcomeOf(urlOpener, QUrl("vek://settings/server")), OpenOutcome::handedOver);
    EXPECT_EQ(readText(dir.filePath("arguments")), "1\nvek://settings/server\n");

    // Spaces, a semicolon, $(x) and quotes arrive percent-encoded where needed, in a single
    // argument, so no shell ever split or expanded them.
    EXPECT_EQ(outcomeOf(urlOpener, QUrl::fromLocalFile("/tmp/a b; $(x) 'c'.log")), OpenOutcome::handedOver);
    EXPECT_EQ(readText(dir.filePath("arguments")), "1\nfile:///tmp/a%20b;%20$(x)%20'c'.log\n");
}

// The opener's own status decides: xdg-open exits 3 when no application is set up for the file, and
// says so on its standard error, which is not tamb's.
TEST(DesktopUrlOpener, TheOpenersExitStatusDecides)
{
    struct Case {
        const char *name;
        // Only a null QString means no opener; the check below uses isNull, not isEmpty.
        QString body; // empty: no opener at all
        OpenOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"exits 0", "echo opened; exit 0", OpenOutcome::handedOver},
        {"exits 3", "echo 'xdg-open: no method available for opening' >&2; exit 3", OpenOutcome::failed},
        {"exits 1", "exit 1", OpenOutcome::failed},
        {"is killed", "kill -KILL $$", OpenOutcome::failed},
        {"missing", QString(), OpenOutcome::failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString opener = c.body.isNull() ? dir.filePath("xdg-open") : standInOpener(dir, c.body);
        DesktopUrlOpener urlOpener(opener);
        EXPECT_EQ(outcomeOf(urlOpener, QUrl::fromLocalFile("/tmp/events.log")), c.outcome);
    }
}

TEST(DesktopUrlOpener, FindsTheOpenerOnThePathAndFailsWithoutOne)
{
    QTemporaryDir dir;
    standInOpener(dir, "exit 3");
    // With PATH holding only the temporary directory, the opener built without a path finds the
    // script by name. The script exits 3, so the outcome is failed, yet the record shows it ran.
    // Once the script is removed, nothing is found. PATH is restored before any check.
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8());
    DesktopUrlOpener byName;
    const std::optional<OpenOutcome> found = outcomeOf(byName, QUrl("vek://settings/server"));
    QFile::remove(dir.filePath("xdg-open"));
    const std::optional<OpenOutcome> missing = outcomeOf(byName, QUrl("vek://settings/server"));
    qputenv("PATH", saved);
    EXPECT_EQ(found, OpenOutcome::failed);
    EXPECT_EQ(readText(dir.filePath("arguments")), "1\nvek://settings/server\n");
    EXPECT_EQ(missing, OpenOutcome::failed);
}

TEST(DesktopUrlOpener, RefusesWhatIsNoAbsoluteUrl)
{
    QTemporaryDir dir;
    DesktopUrlOpener urlOpener(standInOpener(dir, "exit 0"));
    // "-n" parses as a relative URL and an empty QUrl as nothing; both are refused before a
    // process starts, so no record file appears.
    EXPECT_EQ(outcomeOf(urlOpener, QUrl("-n")), OpenOutcome::failed);
    EXPECT_EQ(outcomeOf(urlOpener, QUrl()), OpenOutcome::failed);
    EXPECT_FALSE(QFile::exists(dir.filePath("arguments")));
}

// Whether the process is there and not a zombie left for its parent to reap.
std::optional<char> processState(qint64 pid)
{
    // The command name in /proc/PID/stat is in parentheses and may itself hold spaces or ')'. The
    // state letter is therefore taken two characters after the last ')': "1234 (sleep) S ..."
    // gives 'S'. A process that is gone and reaped has no file, which gives nullopt.
    const QString stat = readText(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
    if (close < 0 || close + 2 >= stat.size())
        return std::nullopt;
    return stat.at(close + 2).toLatin1();
}

// An opener that stays (a generic one waiting for the editor it started) counts as handed over once
// the verdict time has passed; it is neither killed nor left a zombie when it ends later.
TEST(DesktopLauncher, AProgramThatStaysIsHandedOverThenReapedWhenItEnds)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    // The script records its pid and then execs sleep, so that pid is the long-running program's.
    // The verdict comes after 300 ms.
    DesktopUrlOpener urlOpener(standInOpener(dir, QStringLiteral("echo $$ > '%1'; exec /bin/sleep 60").arg(pidFile)),
                               std::chrono::milliseconds(300));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(outcomeOf(urlOpener, QUrl("vek://settings/server")), OpenOutcome::handedOver);
    EXPECT_GE(elapsed.elapsed(), 250); // a coarse timer may fire a little early
    EXPECT_LT(elapsed.elapsed(), 8000);

    ASSERT_TRUE(test::waitFor([&] { return readText(pidFile).trimmed().toLongLong() > 0; }));
    const qint64 pid = readText(pidFile).trimmed().toLongLong();
    test::processEventsFor(std::chrono::milliseconds(200));
    ASSERT_TRUE(processState(pid).has_value());
    EXPECT_NE(*processState(pid), 'Z') << "still running";
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(test::waitFor([&] { return !processState(pid).has_value(); })) << "left a zombie";
    // The watcher goes with its child; freed before the test ends, or it would count as a leak.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(DesktopLauncher, RunsTheCommandWithItsArgumentsAndTellsItsStatus)
{
    QTemporaryDir dir;
    const QString program = standInOpener(dir, "exit 0");
    DesktopLauncher launcher;
    QObject context;
    std::vector<OpenOutcome> told;
    // The first launch passes "a b" as one argument. A missing program fails, and so does an empty
    // command. Callbacks may come in any order, so only the counts are checked.
    launcher.launch({program, "power", "a b"}, &context, [&](OpenOutcome outcome) { told.push_back(outcome); });
    launcher.launch({dir.filePath("no-such-program"), "power"}, &context,
                    [&](OpenOutcome outcome) { told.push_back(outcome); });
    launcher.launch({}, &context, [&](OpenOutcome outcome) { told.push_back(outcome); });
    ASSERT_TRUE(test::waitFor([&] { return told.size() == 3; }));
    EXPECT_EQ(readText(dir.filePath("arguments")), "2\npower\na b\n");
    EXPECT_EQ(std::count(told.begin(), told.end(), OpenOutcome::failed), 2);
    EXPECT_EQ(std::count(told.begin(), told.end(), OpenOutcome::handedOver), 1);

    // A caller that is gone is told nothing.
    bool called = false;
    {
        // Destroyed before any event runs, so its callback must be dropped.
        QObject gone;
        launcher.launch({program}, &gone, [&](OpenOutcome) { called = true; });
    }
    test::processEventsFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(called);
}

// A private X server for the activation tests; it stands in for a desktop whose window manager
// keeps _NET_CLIENT_LIST (the test keeps it itself).
class VirtualDisplay : public testing::Test {
protected:
    void SetUp() override
    {
        // -displayfd 1 makes Xvfb choose a free display and write its number and a newline to
        // standard output: "99" becomes ":99". Up to 30 seconds are allowed for this.
        server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        ASSERT_TRUE(server.waitForStarted(10000)) << "Xvfb is needed (package xvfb)";
        QByteArray number;
        ASSERT_TRUE(eventually(
            [&] {
                server.waitForReadyRead(100);
                number += server.readAllStandardOutput();
                return number.contains('\n');
            },
            30000));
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

    // Xlib takes format-32 property data as an array of C long, hence the unsigned long pid. The
    // window is never mapped.
    Window windowOf(unsigned long pid)
    {
        const Window window = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        return window;
    }

    // The Window ids are copied into longs for the same format-32 rule. Selecting
    // SubstructureNotify on the root is what lets this client receive activation messages sent to
    // the root with that mask. XSync makes sure both reach the server before the activator looks.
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
        // Drains every pending event and keeps the last client message seen.
        std::optional<XClientMessageEvent> found;
        eventually(
            [&] {
                while (XPending(display)) {
                    XEvent event;
                    XNextEvent(display, &event);
                    if (event.type == ClientMessage)
                        found = event.xclient;
                }
                return found.has_value();
            },
            timeoutMs);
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
    // In EWMH's _NET_ACTIVE_WINDOW message, the first data item is the source indication.
    EXPECT_EQ(message->data.l[0], 2);
}

TEST_F(VirtualDisplay, NoWindowOfTheProcessOrNoDisplayActivatesNothing)
{
    const Window gone = windowOf(333);
    manage({windowOf(111), gone});
    XDestroyWindow(display, gone); // still listed: the lookup must survive the error
    XSync(display, False);

    // These cover, in turn, a listed but destroyed window, a pid with no window, pid 0, an empty
    // display name and a display no server runs.
    EXPECT_FALSE(X11AppActivator(name).activate(333));
    EXPECT_FALSE(X11AppActivator(name).activate(444));
    EXPECT_FALSE(X11AppActivator(name).activate(0));
    EXPECT_FALSE(X11AppActivator("").activate(111));
    EXPECT_FALSE(X11AppActivator(":4242").activate(111));
    XSync(display, False);
    // A short 300 ms wait confirms that none of these attempts sent a request.
    EXPECT_FALSE(request(300));
}

} // namespace
} // namespace tamb
