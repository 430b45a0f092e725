#include "SystemBus.h"

#include "DBusProperties.h"

#include <QStringList>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace tamb {

namespace {

// How often a lost bus is looked for: first after a second, then twice as long each time up to the
// longest wait, so that a machine with no system bus at all is not woken every second, while a bus
// that comes back is still taken again within about 10 s.
constexpr int kRetryMs = 1000;
constexpr int kLongestRetryMs = 8000;

// The socket of a "unix:path=" or "unix:abstract=" address (abstract ones start with a zero byte);
// empty for any other.
std::string socketOf(const QString &address)
{
    for (const QString &entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!entry.startsWith(QLatin1String("unix:")))
            continue;
        for (const QString &key : entry.mid(5).split(QLatin1Char(','))) {
            if (key.startsWith(QLatin1String("path=")))
                return key.mid(5).toStdString();
            if (key.startsWith(QLatin1String("abstract=")))
                return std::string(1, '\0') + key.mid(9).toStdString();
        }
    }
    return {};
}

// A socket connecting to `path` without waiting; -1 when nothing listens there.
int connectWithoutWaiting(const std::string &path)
{
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] ? 1 : 0));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    // The daemon's first word: it answers any authentication, whether it accepts it or not.
    const std::string hello =
        std::string(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex().toStdString() + "\r\n";
    if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

SystemBus::SystemBus(QDBusConnection connection, QString address)
    : connection_(std::move(connection)), address_(std::move(address))
{
    if (address_.isEmpty())
        return;
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] {
        retry_.setInterval(std::min(retry_.interval() * 2, kLongestRetryMs));
        if (probe_ < 0)
            probe();
    });
    probeDeadline_.setSingleShot(true);
    connect(&probeDeadline_, &QTimer::timeout, this, [this] { probed(false); });
    listenForEnd();
}

SystemBus::~SystemBus()
{
    probed(false);
}

QString SystemBus::systemAddress()
{
    const QString set = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return set.isEmpty() ? QStringLiteral("unix:path=/run/dbus/system_bus_socket") : set;
}

void SystemBus::listenForEnd()
{
    // libdbus hands this signal to its client itself when the socket closes; no daemon sends it.
    connection_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                        QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                        SLOT(gone()));
    // An end that came before the hook was in place is told by no signal. Told once the owner had
    // the chance to listen, as a bus lost later would be.
    if (!connection_.isConnected())
        QMetaObject::invokeMethod(this, &SystemBus::gone, Qt::QueuedConnection);
}

void SystemBus::gone()
{
    // An end told late by a connection already replaced is no loss.
    if (connection_.isConnected() || lostTold_)
        return;
    lostTold_ = true;
    retry_.start(kRetryMs);
    // The bus tells no owner change once it is gone: what it granted is lost now.
    Q_EMIT lost();
}

void SystemBus::probe()
{
    const std::string socket = socketOf(address_);
    if (socket.empty()) {
        // Nothing to ask first on other transports.
        connectAnew();
        return;
    }
    probe_ = connectWithoutWaiting(socket);
    if (probe_ < 0)
        return;
    probeReply_ = std::make_unique<QSocketNotifier>(probe_, QSocketNotifier::Read);
    connect(probeReply_.get(), &QSocketNotifier::activated, this, [this] {
        char reply[64];
        const ssize_t got = ::recv(probe_, reply, sizeof reply, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        probed(got > 0);
    });
    probeDeadline_.start(kBusTimeoutMs);
}

void SystemBus::probed(bool answers)
{
    if (probe_ < 0)
        return;
    probeDeadline_.stop();
    probeReply_.reset();
    ::close(probe_);
    probe_ = -1;
    if (answers)
        connectAnew();
}

void SystemBus::connectAnew()
{
    static int count = 0;
    const QString name = QStringLiteral("tamb-system-bus-%1").arg(++count);
    QDBusConnection fresh = QDBusConnection::connectToBus(address_, name);
    if (!fresh.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return;
    }
    connection_ = fresh;
    lostTold_ = false;
    retry_.stop();
    listenForEnd();
    Q_EMIT replaced();
    // Everyone has moved to the new connection: the old one would only linger.
    if (!made_.isEmpty())
        QDBusConnection::disconnectFromBus(made_);
    made_ = name;
}

} // namespace tamb
