#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>

namespace tamb {

// The current connection to a bus that can restart (the system bus, with its daemon), shared by
// everything that talks to it. The connection's own end (the "Disconnected" that libdbus hands
// its client) tells lost() at once; from then on, and only then, the bus at `address` is looked
// at, after 1 s, then ever less often down to once every 8 s, until its daemon answers and it is
// connected to again. Then replaced() is told,
// and whatever was made for the old connection is to be made anew on connection().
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

private Q_SLOTS:
    void gone();

private:
    void listenForEnd();
    void probe();
    void probed(bool answers);
    void connectAnew();

    QDBusConnection connection_;
    QString address_;
    // Runs only while the bus is lost: a connected bus is never looked at.
    QTimer retry_;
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
