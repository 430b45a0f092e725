#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>

namespace tamb {

// The current connection to a bus that can restart (the system bus, with its daemon), shared by
// everything that talks to it. No event of the bus tells of its end, so the connection is looked
// at every second: once it is gone, lost() is told, and the bus at `address` is connected to again
// once its daemon answers; then replaced() is told, and whatever was made for the old connection
// is to be made anew on connection().
class SystemBus : public QObject {
    Q_OBJECT

public:
    // With an empty `address`, a connection that is gone stays gone.
    explicit SystemBus(QDBusConnection connection, QString address = {});
    ~SystemBus() override;

    const QDBusConnection &connection() const { return connection_; }

    // Where the system bus listens, as its clients find it.
    static QString systemAddress();

Q_SIGNALS:
    void lost();
    void replaced();

private:
    void check();
    void probe();
    void probed(bool answers);
    void connectAnew();

    QDBusConnection connection_;
    QString address_;
    QTimer check_;
    bool lostTold_ = false;
    // The connection this made last, given up once it is replaced.
    QString made_;
    // A daemon behind the socket is asked whether it answers before connecting: connecting waits for
    // the daemon's welcome, and a socket the system keeps open for a daemon that is starting would
    // make that wait long.
    int probe_ = -1;
    std::unique_ptr<QSocketNotifier> probeReply_;
    QTimer probeDeadline_;
};

} // namespace tamb
