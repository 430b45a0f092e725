#pragma once

#include "TestBuses.h"

#include <QProcess>
#include <QTemporaryDir>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace tamb::testing {

// How a desktop service comes up: its methods added once its name is on the bus, or there before its
// name appears, as a real service's are (what a client that asks at once needs).
enum class Startup { methodsAfterName, methodsWithName };

// The inhibiting services of a desktop, mocked the way each one answers; a slow one grants an
// inhibitor only after answerAfterSeconds. The portal's request answers `response` (0 grants; none when
// negative).
std::unique_ptr<MockService> startPortal(int answerAfterSeconds = 0, Startup startup = Startup::methodsAfterName,
                                         int response = 0);
std::unique_ptr<MockService> startGnomeSession(int answerAfterSeconds = 0, Startup startup = Startup::methodsAfterName);
std::unique_ptr<MockService> startPowerManagement(int answerAfterSeconds = 0,
                                                  Startup startup = Startup::methodsAfterName);
std::unique_ptr<MockService> startLogind();
std::unique_ptr<MockService> startUPower();

// The portal's record of inhibitions and closed requests, in order: "inhibit FLAGS REASON PATH",
// "close PATH".
QStringList portalJournal(MockService &portal);

struct LogindEntry {
    std::string what, who, why, mode;
    friend bool operator==(const LogindEntry &, const LogindEntry &) = default;
};
std::vector<LogindEntry> logindInhibitors(MockService &logind);
// The same from whatever logind answers on `bus`.
std::vector<LogindEntry> logindInhibitorsOn(const QDBusConnection &bus);

// A system bus of its own at a fixed address, with dbusmock's templates on it (their names, "logind" or
// "upower"), all stopped and started again as a restart of the system's bus daemon does.
class RestartingSystemBus {
public:
    explicit RestartingSystemBus(QStringList templates = {QStringLiteral("logind")});
    ~RestartingSystemBus() { stop(); }

    const QString &address() const { return address_; }

    // Returns once the bus listens and each template's service is on it.
    void start();
    void stop();

    // A new connection, as a client makes after the bus came back.
    QDBusConnection connect();

    std::vector<LogindEntry> inhibitors() { return logindInhibitorsOn(connect()); }

    // Calls one of dbusmock's own methods on a template's main object, or on `objectPath`.
    QDBusMessage mock(const QString &templateName, const QString &method, const QVariantList &arguments,
                      const QString &objectPath = QString());
    QDBusMessage mockLogind(const QString &method, const QVariantList &arguments)
    {
        return mock(QStringLiteral("logind"), method, arguments);
    }

    // How many times logind was asked to suspend since it started.
    qsizetype suspends() { return methodCallsFrom(mockLogind(QStringLiteral("GetMethodCalls"), {"Suspend"})).size(); }

private:
    QTemporaryDir dir_;
    QString address_;
    QStringList templates_;
    QProcess daemon_;
    std::list<QProcess> services_;
    int connections_ = 0;
};

} // namespace tamb::testing
