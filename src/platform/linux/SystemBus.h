#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include <functional>

namespace tamb {

// The current connection to a bus that can restart (the system bus, with its daemon), shared by
// everything that talks to it. No event of the bus tells of its end, so the connection is looked
// at every second: once it is gone, lost() is told, and `connectAnew` is asked for a new connection
// until it gives one that is connected; then replaced() is told, and whatever was made for the
// old connection is to be made anew on connection().
class SystemBus : public QObject {
    Q_OBJECT

public:
    // Without `connectAnew`, a connection that is gone stays gone.
    explicit SystemBus(QDBusConnection connection, std::function<QDBusConnection()> connectAnew = {});
    ~SystemBus() override;

    const QDBusConnection &connection() const { return connection_; }

Q_SIGNALS:
    void lost();
    void replaced();

private:
    void check();

    QDBusConnection connection_;
    std::function<QDBusConnection()> connectAnew_;
    QTimer check_;
    bool lostTold_ = false;
};

} // namespace tamb
