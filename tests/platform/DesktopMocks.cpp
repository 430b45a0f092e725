#include "DesktopMocks.h"

#include <QDBusArgument>

namespace tamb::testing {

namespace {

// Python that keeps the service busy before it answers, as a slow service does.
QString answeringAfter(int seconds, const QString &code)
{
    return seconds > 0 ? QStringLiteral("import time\ntime.sleep(%1)\n").arg(seconds) + code : code;
}

} // namespace

std::unique_ptr<MockService> startPortal(int answerAfterSeconds)
{
    auto portal = MockService::plain(Bus::Session, QStringLiteral("org.freedesktop.portal.Desktop"),
                                     QStringLiteral("/org/freedesktop/portal/desktop"),
                                     QStringLiteral("org.freedesktop.portal.Inhibit"));
    portal->addMethod(QStringLiteral("Inhibit"), QStringLiteral("sua{sv}"), QStringLiteral("o"), answeringAfter(answerAfterSeconds, QStringLiteral(R"(
self.journal = getattr(self, 'journal', [])
self.requests = getattr(self, 'requests', 0) + 1
ret = dbus.ObjectPath('/org/freedesktop/portal/desktop/request/1_1/tamb%d' % self.requests)
self.journal.append('inhibit %d %s %s' % (args[1], args[2]['reason'], ret))
self.AddObject(ret, 'org.freedesktop.portal.Request', {}, [('Close', '', '',
    'objects["/org/freedesktop/portal/desktop"].journal.append("close " + self.path)')])
)")));
    portal->addMethod(QStringLiteral("Journal"), QString(), QStringLiteral("as"),
                      QStringLiteral("ret = getattr(self, 'journal', [])"));
    return portal;
}

std::unique_ptr<MockService> startGnomeSession(int answerAfterSeconds)
{
    auto gnome = MockService::plain(Bus::Session, QStringLiteral("org.gnome.SessionManager"),
                                    QStringLiteral("/org/gnome/SessionManager"), QStringLiteral("org.gnome.SessionManager"));
    gnome->addMethod(QStringLiteral("Inhibit"), QStringLiteral("susu"), QStringLiteral("u"), answeringAfter(answerAfterSeconds, QStringLiteral(R"(
self.cookies = getattr(self, 'cookies', 0) + 1
ret = dbus.UInt32(self.cookies)
)")));
    gnome->addMethod(QStringLiteral("Uninhibit"), QStringLiteral("u"), QString(), QString());
    return gnome;
}

std::unique_ptr<MockService> startPowerManagement(int answerAfterSeconds)
{
    auto manager = MockService::plain(Bus::Session, QStringLiteral("org.freedesktop.PowerManagement"),
                                      QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                                      QStringLiteral("org.freedesktop.PowerManagement.Inhibit"));
    manager->addMethod(QStringLiteral("Inhibit"), QStringLiteral("ss"), QStringLiteral("u"), answeringAfter(answerAfterSeconds, QStringLiteral(R"(
self.cookies = getattr(self, 'cookies', 100) + 1
ret = dbus.UInt32(self.cookies)
)")));
    manager->addMethod(QStringLiteral("UnInhibit"), QStringLiteral("u"), QString(), QString());
    return manager;
}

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

QStringList portalJournal(MockService &portal)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"), portal.path(),
                                                       QStringLiteral("org.freedesktop.portal.Inhibit"),
                                                       QStringLiteral("Journal"));
    const QDBusMessage reply = portal.connection().call(call, QDBus::Block, 10000);
    return reply.arguments().value(0).toStringList();
}

std::vector<LogindEntry> logindInhibitors(MockService &logind)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), logind.path(),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("ListInhibitors"));
    const QDBusMessage reply = logind.connection().call(call, QDBus::Block, 10000);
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

} // namespace tamb::testing
