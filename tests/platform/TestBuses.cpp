/*
 * Runs two private dbus-daemon processes for the whole test program and python3 mock services on
 * them. SetUp writes one bus config into a temporary directory, starts both daemons from it, and
 * registers a named Qt connection to each; the free helpers and MockService reach them through a
 * file-static pointer that is valid only between SetUp and TearDown. Each MockService starts
 * python3 with both test bus addresses in its environment, waits until its name is owned, and
 * reads recorded calls back over the mock interface.
 */
#include "TestBuses.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>

#include <csignal>

namespace tamb::testing {

namespace {

// Set in SetUp and cleared in TearDown; buses() dereferences it without a check, so every helper
// below needs a running environment.
TestBuses *theBuses = nullptr;

// SetUp replaces %1 with the temporary directory, so each daemon makes its socket there; the
// default policy lets any client own any name, which the mocks need to claim well-known names.
const char *kPolicy = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// Sends SIGTERM and waits up to 10 s, then kills and waits another 10 s; a process that never
// started or has already exited returns at once.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

} // namespace

void TestBuses::SetUp()
{
    theBuses = this;
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    QFile config(dir_->filePath(QStringLiteral("bus.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The same file serves both daemons, so both are session-type buses that differ only in role.
    config.write(QString::fromLatin1(kPolicy).arg(dir_->path()).toUtf8());
    config.close();
    systemAddress_ = startDaemon(systemDaemon_, QStringLiteral("tamb-test-system"));
    sessionAddress_ = startDaemon(sessionDaemon_, QStringLiteral("tamb-test-session"));
    ASSERT_TRUE(connection(Bus::System).isConnected());
    ASSERT_TRUE(connection(Bus::Session).isConnected());
}

QString TestBuses::startDaemon(QProcess &daemon, const QString &name)
{
    // --nofork keeps the daemon itself as the child, so its pid, SIGSTOP and terminate reach the
    // daemon; --print-address=1 writes its address as one line to standard output.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + dir_->filePath(QStringLiteral("bus.conf")),
                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // Polls in 100 ms steps for up to 30 s until a whole line is there; with none, the address is
    // empty, the expectation fails, and the connection made below stays unconnected, which SetUp's
    // assertions then catch.
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!daemon.canReadLine() && !deadline.hasExpired())
        daemon.waitForReadyRead(100);
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    EXPECT_FALSE(address.isEmpty()) << "dbus-daemon printed no address";
    // Registered under `name` so connection() can find it later without keeping the object.
    QDBusConnection::connectToBus(address, name);
    return address;
}

void TestBuses::TearDown()
{
    // The named connections are removed so that a later SetUp registers fresh ones, as
    // connectToBus under an existing name hands back the old connection.
    QDBusConnection::disconnectFromBus(QStringLiteral("tamb-test-system"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tamb-test-session"));
    stop(systemDaemon_);
    stop(sessionDaemon_);
    theBuses = nullptr;
}

QDBusConnection TestBuses::connection(Bus bus) const
{
    // Looks up the connection registered in startDaemon by name; it opens nothing new.
    return QDBusConnection(bus == Bus::System ? QStringLiteral("tamb-test-system")
                                              : QStringLiteral("tamb-test-session"));
}

qint64 TestBuses::daemonPid(Bus bus) const
{
    return (bus == Bus::System ? systemDaemon_ : sessionDaemon_).processId();
}

// SIGSTOP freezes the daemon until the destructor sends SIGCONT; kill returns 0 on success.
StoppedDaemon::StoppedDaemon(Bus bus) : pid_(buses().daemonPid(bus))
{
    EXPECT_EQ(::kill(static_cast<pid_t>(pid_), SIGSTOP), 0);
}

StoppedDaemon::~StoppedDaemon()
{
    ::kill(static_cast<pid_t>(pid_), SIGCONT);
}

TestBuses &buses()
{
    return *theBuses;
}

QDBusConnection systemBus()
{
    return buses().connection(Bus::System);
}

QDBusConnection sessionBus()
{
    return buses().connection(Bus::Session);
}

QDBusConnection missingBus()
{
    // The socket path does not exist, so this connection never reaches a bus.
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tamb-test-bus"),
                                         QStringLiteral("tamb-test-missing"));
}

QDBusConnection freshConnection(Bus bus)
{
    static int count = 0;
    // The counter gives each call a new name, first "tamb-test-fresh-1", then "-2", so each call
    // opens a new connection rather than returning an earlier one; it is never reset.
    return QDBusConnection::connectToBus(buses().address(bus), QStringLiteral("tamb-test-fresh-%1").arg(++count));
}

std::unique_ptr<MockService> MockService::fromTemplate(const QString &templateName, const QString &service,
                                                       const QString &path, Bus bus)
{
    // The constructor points both bus address variables at the test daemons, so either flag lands
    // on a private bus.
    return std::unique_ptr<MockService>(
        new MockService(bus, service, path,
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                         bus == Bus::System ? QStringLiteral("--system") : QStringLiteral("--session"),
                         QStringLiteral("--template"), templateName}));
}

std::unique_ptr<MockService> MockService::plain(Bus bus, const QString &service, const QString &path,
                                                const QString &interface)
{
    return std::unique_ptr<MockService>(new MockService(
        bus, service, path,
        {QStringLiteral("-m"), QStringLiteral("dbusmock"),
         bus == Bus::System ? QStringLiteral("--system") : QStringLiteral("--session"), service, path, interface}));
}

std::unique_ptr<MockService> MockService::hung(Bus bus, const QString &service)
{
    // dbus-python without a main loop never reads what arrives: every call waits out its timeout.
    const QString script = QStringLiteral("import sys, time, dbus\n"
                                          "bus = dbus.SystemBus() if sys.argv[1] == 'system' else dbus.SessionBus()\n"
                                          "bus.request_name(sys.argv[2])\n"
                                          "time.sleep(3600)\n");
    // The script takes the bus kind as its first argument and the name as its second; owning the
    // name satisfies the constructor's wait, and the hour-long sleep lasts until stop() ends it.
    return std::unique_ptr<MockService>(
        new MockService(bus, service, QString(),
                        {QStringLiteral("-c"), script,
                         bus == Bus::System ? QStringLiteral("system") : QStringLiteral("session"), service}));
}

MockService::MockService(Bus bus, QString service, QString path, const QStringList &arguments)
    : bus_(bus), service_(std::move(service)), path_(std::move(path))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Overrides inherited addresses so python's bus connections reach the private daemons and not
    // the host's.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), buses().address(Bus::System));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses().address(Bus::Session));
    process_.setProcessEnvironment(environment);
    // Errors from python show in the test output; its standard output is discarded.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(QStringLiteral("/usr/bin/python3"), arguments);
    QDBusConnectionInterface *daemon = connection().interface();
    // True only while the process runs and the bus reports the name owned; a process that exits
    // keeps this false until the 30 s limit.
    const bool up = waitUntil(
        [&] { return process_.state() != QProcess::NotRunning && daemon->isServiceRegistered(service_).value(); });
    EXPECT_TRUE(up) << "dbusmock did not come up for " << service_.toStdString();
}

MockService::~MockService()
{
    stop(process_);
    // The next test may start the same service: wait until the bus has let go of the name.
    QDBusConnectionInterface *daemon = connection().interface();
    waitUntil([&] { return !daemon->isServiceRegistered(service_).value(); });
}

QDBusMessage MockService::mock(const QString &method, const QVariantList &arguments, const QString &objectPath)
{
    // An empty objectPath means the main object at path_; the call blocks for up to 10 s, and an
    // error reply is still returned after the failed expectation.
    QDBusMessage call =
        QDBusMessage::createMethodCall(service_, objectPath.isEmpty() ? path_ : objectPath, kMockInterface, method);
    call.setArguments(arguments);
    QDBusMessage reply = connection().call(call, QDBus::Block, 10000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply;
}

void MockService::addMethod(const QString &name, const QString &inSignature, const QString &outSignature,
                            const QString &code)
{
    // Arguments in dbusmock's AddMethod order: interface (empty here), method name, input
    // signature, output signature, code.
    mock(QStringLiteral("AddMethod"), {QString(), name, inSignature, outSignature, code});
}

QStringList MockService::calledMethods(const QString &objectPath)
{
    QStringList names;
    const QDBusMessage reply = mock(QStringLiteral("GetCalls"), {}, objectPath);
    // A reply without arguments yields an empty list.
    if (reply.arguments().isEmpty())
        return names;
    const QDBusArgument calls = reply.arguments().first().value<QDBusArgument>();
    calls.beginArray();
    while (!calls.atEnd()) {
        qulonglong time = 0;
        QString name;
        QVariantList arguments;
        calls.beginStructure();
        // Each GetCalls entry is a structure of time, method name and argument list; only the name
        // is kept.
        calls >> time >> name >> arguments;
        calls.endStructure();
        names << name;
    }
    calls.endArray();
    return names;
}

QList<QVariantList> MockService::methodCalls(const QString &method, const QString &objectPath)
{
    return methodCallsFrom(mock(QStringLiteral("GetMethodCalls"), {method}, objectPath));
}

QList<QVariantList> methodCallsFrom(const QDBusMessage &reply)
{
    QList<QVariantList> found;
    if (reply.arguments().isEmpty())
        return found;
    const QDBusArgument calls = reply.arguments().first().value<QDBusArgument>();
    calls.beginArray();
    while (!calls.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        calls.beginStructure();
        // GetMethodCalls entries have no method name, only a time and the argument list.
        calls >> time >> arguments;
        calls.endStructure();
        found << arguments;
    }
    calls.endArray();
    return found;
}

} // namespace tamb::testing
