/*
 * Decides whether the program that owns the session bus name org.kde.StatusNotifierWatcher tints
 * symbolic icons. TrayHostProbe asks the bus daemon for that owner's process id without waiting,
 * reads the process's command line from /proc and passes its first word to hostTintsSymbolicIcons.
 * Every change of owner asks again, and set() emits changed() only when the answer differs.
 */
#include "ui/tray/TrayHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileInfo>

namespace tamb {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// The program a process runs, as it started it: the first word of its command line.
QString programOf(uint pid)
{
    // The arguments in cmdline are separated by NUL bytes. A process that cannot be read yields an
    // empty program, and no host name matches that.
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.read(4096);
    // When no NUL falls within the bytes read, indexOf gives -1, and left(-1) keeps the whole
    // read.
    return QString::fromLocal8Bit(line.left(line.indexOf('\0')));
}

} // namespace

bool hostTintsSymbolicIcons(const QString &program)
{
    static const QStringList tinting = {QStringLiteral("xfce4-panel"), QStringLiteral("gnome-shell"),
                                        QStringLiteral("plasmashell"), QStringLiteral("kded5"),
                                        QStringLiteral("kded6")};
    // Only the base name is compared, so a full path and a bare name match alike.
    const QString name = QFileInfo(program).fileName();
    if (tinting.contains(name))
        return true;
    // xfce4-panel runs its tray plugin in a wrapper process of its own.
    return name == QLatin1String("wrapper-2.0") && program.contains(QLatin1String("/xfce4/panel/"));
}

TrayHostProbe::TrayHostProbe(QObject *parent)
    : QObject(parent),
      m_watcher(watcherService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHostProbe::ask);
    ask();
}

void TrayHostProbe::ask()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The question is numbered before the early return. That way, a reply to an earlier question
    // is still recognised as stale after a call that ended at once on a disconnected bus.
    const quint64 question = ++m_question;
    if (!bus.isConnected())
        return set(false);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    call << watcherService;
    // The watcher is a child of the probe, so it dies with the probe if no reply ever comes.
    auto *pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        // An answer about a watcher that has since changed hands is stale.
        if (question != m_question)
            return;
        // An error reply, such as when nobody owns the watcher name, counts as a host that does
        // not tint.
        const QDBusPendingReply<uint> reply = *watcher;
        set(!reply.isError() && hostTintsSymbolicIcons(programOf(reply.value())));
    });
}

void TrayHostProbe::set(bool tints)
{
    if (tints == m_tints)
        return;
    m_tints = tints;
    Q_EMIT changed();
}

} // namespace tamb
