/*
 * Starts and tears down a desktop for the tray tests: an Xvfb display, a private dbus-daemon with
 * a generated config, and a python-dbusmock StatusNotifierWatcher, each a child process whose
 * readiness line is read from a pipe. start must run before the QApplication exists, since it sets
 * the display, bus address and temporary home in the environment Qt reads when it starts.
 * startWatcher runs after, since it polls the watcher over a Qt D-Bus connection. A file-level
 * pointer, set in start and cleared in the destructor, lets trayDesktop(), tester() and
 * registeredItems() reach the running instance.
 */
#include "TrayDesktop.h"

#include "support/WaitFor.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFont>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tamb::test {

namespace {

// trayDesktop() dereferences this, so the helpers below need a desktop whose start has run.
TrayDesktop *theDesktop = nullptr;

// Runs a program that reports readiness with one line on a pipe: on its standard output, or on
// the descriptor its "{fd}" argument names. Returns its pid and the pipe's reading end.
pid_t spawn(std::vector<std::string> arguments, bool lineOnStdout, int &readEnd)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    // Replacing "{fd}" before the fork puts the number of the write end, which the child inherits,
    // on its command line.
    for (std::string &argument : arguments)
        if (argument == "{fd}")
            argument = std::to_string(fds[1]);
    // If fork fails, the -1 is returned as is; callers treat any pid not above zero as not
    // started.
    const pid_t pid = fork();
    if (pid == 0) {
        // Gone with the test program, even when it crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        // With a reporting descriptor in the arguments, stdout is left alone; with neither mode,
        // its output is discarded.
        if (lineOnStdout)
            dup2(fds[1], STDOUT_FILENO);
        else if (std::find(arguments.begin(), arguments.end(), std::to_string(fds[1])) == arguments.end())
            dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO); // a chatty service, not a reporting one
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // If exec fails, the child exits with 127 and its write end closes, so the parent's
        // readLine reaches end of file and returns an empty line.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its copy of the write end; otherwise readLine would never see end of file
    // if the child died without writing.
    close(fds[1]);
    readEnd = fds[0];
    return pid;
}

// Reads one byte at a time, so nothing past the first newline is consumed; the newline is dropped
// and the descriptor closed.
std::string readLine(int fd)
{
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    close(fd);
    return line;
}

// Setting the pid to -1 makes a second call do nothing.
void stop(pid_t &pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

} // namespace

TrayDesktop &trayDesktop()
{
    return *theDesktop;
}

QDBusConnection tester()
{
    // Repeated calls use the one connection named "tray-tester" on the desktop's bus.
    return QDBusConnection::connectToBus(trayDesktop().sessionBus(), QStringLiteral("tray-tester"));
}

// The services that registered an item with the watcher, oldest first.
QStringList registeredItems()
{
    // GetMethodCalls returns dbusmock's record of calls made on the mock object, filtered here to
    // RegisterStatusNotifierItem.
    QDBusMessage calls = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"));
    calls << QStringLiteral("RegisterStatusNotifierItem");
    const QDBusMessage reply = tester().call(calls, QDBus::Block, 5000);
    QStringList items;
    // An error reply, or no reply within 5 s, yields an empty list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return items;
    // a(tav): the time of each call and its arguments.
    const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        list.beginStructure();
        list >> time;
        list.beginArray();
        while (!list.atEnd()) {
            QDBusVariant argument;
            list >> argument;
            arguments << argument.variant();
        }
        list.endArray();
        list.endStructure();
        // The first argument of each registration is the service the item gave.
        if (!arguments.isEmpty())
            items << arguments.front().toString();
    }
    list.endArray();
    return items;
}

bool TrayDesktop::start()
{
    theDesktop = this;
    // mkdtemp rewrites the XXXXXX in place, so this must be a writable array.
    char homeTemplate[] = "/tmp/tamb-tray-XXXXXX";
    if (!mkdtemp(homeTemplate))
        return false;
    m_home = QString::fromLatin1(homeTemplate);

    int fd = -1;
    // For 1280 by 800 this gives "1280x800x24".
    const std::string screen = std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
    // -displayfd makes Xvfb pick a free display number and write it to the pipe, so ":" plus that
    // line is the display.
    m_xvfb = spawn({"Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-wr", "-screen", "0", screen}, false, fd);
    const std::string display = m_xvfb > 0 ? readLine(fd) : std::string();
    if (display.empty())
        return false;
    m_display = QStringLiteral(":") + QString::fromStdString(display);

    const std::string config = m_home.toStdString() + "/bus.conf";
    FILE *file = std::fopen(config.c_str(), "w");
    if (!file)
        return false;
    // The bus listens on a socket in the temporary home and lets any client own any name, send to
    // any destination and eavesdrop.
    std::fprintf(file,
                 "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                 "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:tmpdir=%s</listen><auth>EXTERNAL</auth>"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n",
                 m_home.toStdString().c_str());
    std::fclose(file);
    // --print-address=1 writes the bus address to stdout, which spawn joined to the pipe.
    m_bus = spawn({"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"}, true, fd);
    const std::string address = m_bus > 0 ? readLine(fd) : std::string();
    if (address.empty())
        return false;
    m_sessionBus = QString::fromStdString(address);

    // Qt reads these as the QApplication is made; WAYLAND_DISPLAY is removed so that only the Xvfb
    // display is offered.
    qputenv("DISPLAY", m_display.toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_CURRENT_DESKTOP");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_sessionBus.toUtf8());
    qputenv("HOME", m_home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (m_home + QStringLiteral("/.cache")).toUtf8());
    return true;
}

void TrayDesktop::setUpApplication()
{
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    QApplication::setFont(font);
}

bool TrayDesktop::startWatcher()
{
    int fd = -1;
    m_watcher = spawn({"/usr/bin/python3", "-m", "dbusmock", "--session", "--template",
                       TAMB_TESTS_DIR "/ui/tray/status_notifier_watcher.py"},
                      false, fd);
    if (m_watcher <= 0)
        return false;
    // The watcher reports nothing on the pipe, so its reading end is closed at once.
    close(fd);
    // The name comes before the template's properties: wait for what Qt's tray reads.
    const QDBusConnection bus = QDBusConnection::connectToBus(m_sessionBus, QStringLiteral("desktop-setup"));
    // Polls IsStatusNotifierHostRegistered for up to 30 s, each Get blocking up to 2 s; true only
    // once the property reads true.
    return waitFor(
        [&] {
            QDBusMessage get = QDBusMessage::createMethodCall(
                QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
            const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
            return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                && reply.arguments().front().value<QDBusVariant>().variant().toBool();
        },
        std::chrono::seconds(30));
}

TrayDesktop::~TrayDesktop()
{
    // Stopped in the reverse of their starting: the watcher before the bus it uses, the bus before
    // the display.
    stop(m_watcher);
    stop(m_bus);
    stop(m_xvfb);
    if (!m_home.isEmpty())
        QDir(m_home).removeRecursively();
    theDesktop = nullptr;
}

} // namespace tamb::test
