#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace tamb::testing {

// Mock services answer from another process on a possibly loaded machine: wait generously.
template<typename Condition>
bool waitUntil(Condition condition)
{
    return tamb::test::waitFor(condition, std::chrono::seconds(30));
}

enum class Bus { System, Session };

// A private system bus and session bus for the whole test program, each its own dbus-daemon with a
// policy that lets everyone own every name and send everywhere.
class TestBuses : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    QString address(Bus bus) const { return bus == Bus::System ? systemAddress_ : sessionAddress_; }
    QDBusConnection connection(Bus bus) const;
    // The bus's daemon process.
    qint64 daemonPid(Bus bus) const;

private:
    QString startDaemon(QProcess &daemon, const QString &name);

    std::unique_ptr<QTemporaryDir> dir_;
    QProcess systemDaemon_;
    QProcess sessionDaemon_;
    QString systemAddress_;
    QString sessionAddress_;
};

TestBuses &buses();
QDBusConnection systemBus();
QDBusConnection sessionBus();
// A connection that never reached a bus.
QDBusConnection missingBus();
// A connection of its own to the test bus, on which nothing has watched any name yet.
QDBusConnection freshConnection(Bus bus);

// The bus's daemon stopped (SIGSTOP) for as long as this lives, as a daemon swapped out or held in
// a debugger is: it keeps every connection and message and answers nothing. Whatever the test asks
// of the bus itself must wait until this is gone.
class StoppedDaemon {
public:
    explicit StoppedDaemon(Bus bus);
    ~StoppedDaemon();
    StoppedDaemon(const StoppedDaemon &) = delete;
    StoppedDaemon &operator=(const StoppedDaemon &) = delete;

private:
    qint64 pid_;
};

// One python-dbusmock process serving a name on a test bus, stopped (and its name gone) when
// destroyed.
class MockService {
public:
    // One of dbusmock's templates ("logind", "upower"), on the bus the template names.
    static std::unique_ptr<MockService> fromTemplate(const QString &templateName, const QString &service,
                                                     const QString &path, Bus bus);
    // A bare object with no methods; add them with addMethod().
    static std::unique_ptr<MockService> plain(Bus bus, const QString &service, const QString &path,
                                              const QString &interface);
    // Owns `service` and never answers a call: a hung service.
    static std::unique_ptr<MockService> hung(Bus bus, const QString &service);
    ~MockService();

    const QString &path() const { return path_; }
    QDBusConnection connection() const { return buses().connection(bus_); }

    // A call on org.freedesktop.DBus.Mock of `objectPath` (the main object when empty); fails the
    // test on an error reply.
    QDBusMessage mock(const QString &method, const QVariantList &arguments, const QString &objectPath = QString());
    void addMethod(const QString &name, const QString &inSignature, const QString &outSignature, const QString &code);

    // Names of the methods called on `objectPath`, oldest first.
    QStringList calledMethods(const QString &objectPath = QString());
    // The arguments of each call of `method`, oldest first.
    QList<QVariantList> methodCalls(const QString &method, const QString &objectPath = QString());

private:
    // `arguments` are python3's.
    MockService(Bus bus, QString service, QString path, const QStringList &arguments);

    Bus bus_;
    QString service_;
    QString path_;
    QProcess process_;
};

// The arguments of each call in a reply to dbusmock's GetMethodCalls, oldest first.
QList<QVariantList> methodCallsFrom(const QDBusMessage &reply);

} // namespace tamb::testing

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
