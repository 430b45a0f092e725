#include "DesktopMocks.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTemporaryDir>

namespace tamb::testing {

namespace {

// Python that keeps the service busy before it answers, as a slow service does.
QString answeringAfter(int seconds, const QString &code)
{
    // Zero or negative seconds leave the body unchanged; 3 gives "import time\ntime.sleep(3)\n"
    // ahead of the code, so the caller's reply comes three seconds late.
    return seconds > 0 ? QStringLiteral("import time\ntime.sleep(%1)\n").arg(seconds) + code : code;
}

// One mocked method: its name, its D-Bus input and output signatures, and the Python body dbusmock
// runs for it.
struct Method {
    QString name, inSignature, outSignature, code;
};

// The bus name, object path and interface that every method in the list is added to.
struct DesktopService {
    QString service, path, interface;
    std::vector<Method> methods;
};

// A dbusmock template with the service's methods: they are there before its name appears.
QString templateFile(const DesktopService &desktop)
{
    // Static, so the directory and every template written into it last as long as the test
    // process, while mocks started from them still run. The counter gives each call its own file:
    // desktop1.py, desktop2.py and so on.
    static QTemporaryDir dir;
    static int count = 0;
    const QString path = dir.filePath(QStringLiteral("desktop%1.py").arg(++count));
    QString text =
        QStringLiteral("import dbus\nBUS_NAME = '%1'\nMAIN_OBJ = '%2'\nMAIN_IFACE = '%3'\nSYSTEM_BUS = False\n"
                       "def load(mock, parameters):\n    mock.AddMethods(MAIN_IFACE, [\n")
            .arg(desktop.service, desktop.path, desktop.interface);
    // Makes any text a single-quoted Python literal. Backslashes are doubled first so the escapes
    // added for quotes and newlines are not doubled again: a'b followed by a newline becomes
    // 'a\'b\n'.
    const auto quoted = [](const QString &code) {
        QString escaped = code;
        escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("'"), QLatin1String("\\'"))
            .replace(QLatin1String("\n"), QLatin1String("\\n"));
        return QLatin1Char('\'') + escaped + QLatin1Char('\'');
    };
    // Each method becomes one (name, in, out, code) tuple in the list that load() hands to
    // AddMethods when dbusmock loads the template.
    for (const Method &method : desktop.methods)
        text +=
            QStringLiteral("        (%1, %2, %3, %4),\n")
                .arg(quoted(method.name), quoted(method.inSignature), quoted(method.outSignature), quoted(method.code));
    text += QStringLiteral("    ])\n");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    return path;
}

// With methodsAfterName, a plain mock takes the name and the methods follow one call at a time, so
// there is a moment when the name is on the bus without them.
std::unique_ptr<MockService> start(const DesktopService &desktop, Startup startup)
{
    if (startup == Startup::methodsWithName)
        return MockService::fromTemplate(templateFile(desktop), desktop.service, desktop.path, Bus::Session);
    auto service = MockService::plain(Bus::Session, desktop.service, desktop.path, desktop.interface);
    for (const Method &method : desktop.methods)
        service->addMethod(method.name, method.inSignature, method.outSignature, method.code);
    return service;
}

} // namespace

std::unique_ptr<MockService> startPortal(int answerAfterSeconds, Startup startup, int response)
{
    // The request answers before the call returns: its Response comes ahead of the reply naming it.
    // Answering later from the mock's own loop would hang on how soon a loaded machine runs it.
    const QString answer = response < 0 ? QString()
                                        : QStringLiteral(R"(
objects[ret].EmitSignal('org.freedesktop.portal.Request', 'Response', 'ua{sv}',
                        [dbus.UInt32(%1), dbus.Dictionary({}, signature='sv')])
)")
                                              .arg(response);
    // Inhibit counts its calls, so successive requests get paths ending tamb1, tamb2 and so on. It
    // logs the flags from args[1] and the options' reason entry, and registers a Request object
    // whose Close logs onto the desktop object's journal. Journal returns that list, which is
    // empty before any call.
    return start({QStringLiteral("org.freedesktop.portal.Desktop"),
                  QStringLiteral("/org/freedesktop/portal/desktop"),
                  QStringLiteral("org.freedesktop.portal.Inhibit"),
                  {{QStringLiteral("Inhibit"), QStringLiteral("sua{sv}"), QStringLiteral("o"),
                    answeringAfter(answerAfterSeconds, QStringLiteral(R"(
self.journal = getattr(self, 'journal', [])
self.requests = getattr(self, 'requests', 0) + 1
ret = dbus.ObjectPath('/org/freedesktop/portal/desktop/request/1_1/tamb%d' % self.requests)
self.journal.append('inhibit %d %s %s' % (args[1], args[2]['reason'], ret))
self.AddObject(ret, 'org.freedesktop.portal.Request', {}, [('Close', '', '',
    'objects["/org/freedesktop/portal/desktop"].journal.append("close " + self.path)')])
)") + answer)},
                   {QStringLiteral("Journal"), QString(), QStringLiteral("as"),
                    QStringLiteral("ret = getattr(self, 'journal', [])")}}},
                 startup);
}

// Cookies count from 1 in each mock's own attribute; Uninhibit accepts a cookie and does nothing
// with it.
std::unique_ptr<MockService> startGnomeSession(int answerAfterSeconds, Startup startup)
{
    return start({QStringLiteral("org.gnome.SessionManager"),
                  QStringLiteral("/org/gnome/SessionManager"),
                  QStringLiteral("org.gnome.SessionManager"),
                  {{QStringLiteral("Inhibit"), QStringLiteral("susu"), QStringLiteral("u"),
                    answeringAfter(answerAfterSeconds, QStringLiteral(R"(
self.cookies = getattr(self, 'cookies', 0) + 1
ret = dbus.UInt32(self.cookies)
)"))},
                   {QStringLiteral("Uninhibit"), QStringLiteral("u"), QString(), QString()}}},
                 startup);
}

// Cookies here start at 101, so they never match the session manager's, which start at 1.
std::unique_ptr<MockService> startPowerManagement(int answerAfterSeconds, Startup startup)
{
    return start({QStringLiteral("org.freedesktop.PowerManagement"),
                  QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                  QStringLiteral("org.freedesktop.PowerManagement.Inhibit"),
                  {{QStringLiteral("Inhibit"), QStringLiteral("ss"), QStringLiteral("u"),
                    answeringAfter(answerAfterSeconds, QStringLiteral(R"(
self.cookies = getattr(self, 'cookies', 100) + 1
ret = dbus.UInt32(self.cookies)
)"))},
                   {QStringLiteral("UnInhibit"), QStringLiteral("u"), QString(), QString()}}},
                 startup);
}
// Uses dbusmock's built-in template by name on the system bus, not a generated file.
std::unique_ptr<MockService> startLogind()
{
    return MockService::fromTemplate(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"),
                                     QStringLiteral("/org/freedesktop/login1"), Bus::System);
}

std::unique_ptr<MockService> startUPower()
{
    return MockService::fromTemplate(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"),
                                     QStringLiteral("/org/freedesktop/UPower"), Bus::System);
}

// Blocks for up to ten seconds. An error reply carries no arguments, so value(0) is empty and the
// list comes back empty.
QStringList portalJournal(MockService &portal)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"), portal.path(),
                                       QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Journal"));
    const QDBusMessage reply = portal.connection().call(call, QDBus::Block, 10000);
    return reply.arguments().value(0).toStringList();
}

std::vector<LogindEntry> logindInhibitors(MockService &logind)
{
    return logindInhibitorsOn(logind.connection());
}

// ListInhibitors answers an array of (what, who, why, mode, uid, pid). The two numbers are read
// only to step past them and are dropped. A reply without arguments, such as an error, gives an
// empty vector.
std::vector<LogindEntry> logindInhibitorsOn(const QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    std::vector<LogindEntry> found;
    if (reply.arguments().isEmpty())
        return found;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        found.push_back({what.toStdString(), who.toStdString(), why.toStdString(), mode.toStdString()});
    }
    list.endArray();
    return found;
}

namespace {

// Where a dbusmock template's service lives: its bus name and main object path.
struct Template {
    QString service, path;
};

// Any name other than "upower" maps to logind.
Template templateService(const QString &name)
{
    if (name == QLatin1String("upower"))
        return {QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower")};
    return {QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1")};
}

} // namespace

// address_ is built from dir_, which is declared first and so constructed first. The socket path
// stays the same across restarts for as long as this object lives. The configuration lets any
// connection own any name and send anywhere, so dbusmock can claim system names on it.
RestartingSystemBus::RestartingSystemBus(QStringList templates)
    : address_(QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("system_bus_socket"))),
      templates_(std::move(templates))
{
    QFile config(dir_.filePath(QStringLiteral("bus.conf")));
    EXPECT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy></busconfig>
)");
}

void RestartingSystemBus::start()
{
    // Connected to once it listens, which it tells by printing its address.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + dir_.filePath(QStringLiteral("bus.conf")),
                   QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                   QStringLiteral("--address=") + address_});
    EXPECT_TRUE(waitUntil([&] { return daemon_.canReadLine() || daemon_.waitForReadyRead(100); }));
    // Discards the printed address so nothing is left over in the daemon's output.
    daemon_.readAll();
    // DBUS_SYSTEM_BUS_ADDRESS points dbusmock's --system at this daemon rather than the machine's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    // Drops the processes of a previous run. A std::list builds each QProcess in place and never
    // moves it, and QProcess cannot be moved.
    services_.clear();
    for (const QString &name : templates_) {
        QProcess &service = services_.emplace_back();
        service.setProcessEnvironment(environment);
        service.setStandardOutputFile(QProcess::nullDevice());
        service.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                       QStringLiteral("--template"), name});
        // Checked through a fresh connection each time, so the answer comes from the daemon that
        // is running now.
        EXPECT_TRUE(waitUntil([&] {
            return connect().interface()->isServiceRegistered(templateService(name).service).value();
        })) << name.toStdString()
            << " did not come up";
    }
}

// Kills rather than terminates, as a crash would, and waits up to ten seconds for each. services_
// is cleared only by the next start().
void RestartingSystemBus::stop()
{
    for (QProcess &service : services_) {
        service.kill();
        service.waitForFinished(10000);
    }
    daemon_.kill();
    daemon_.waitForFinished(10000);
}

// Each connection gets a new name. connectToBus hands back an existing connection when it is given
// a name already in use, and that connection could be one to a daemon that has been stopped.
QDBusConnection RestartingSystemBus::connect()
{
    const QString name = QStringLiteral("tamb-test-restarting-%1").arg(++connections_);
    return QDBusConnection::connectToBus(address_, name);
}

// Targets dbusmock's org.freedesktop.DBus.Mock interface on the template's main object unless
// objectPath is given, over a new connection.
QDBusMessage RestartingSystemBus::mock(const QString &templateName, const QString &method,
                                       const QVariantList &arguments, const QString &objectPath)
{
    const Template where = templateService(templateName);
    QDBusMessage call = QDBusMessage::createMethodCall(where.service, objectPath.isEmpty() ? where.path : objectPath,
                                                       QStringLiteral("org.freedesktop.DBus.Mock"), method);
    call.setArguments(arguments);
    return connect().call(call);
}

} // namespace tamb::testing
