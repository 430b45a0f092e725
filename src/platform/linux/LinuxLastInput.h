#pragma once

#include "platform/LastInput.h"
#include "platform/linux/BusName.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <optional>

class QDBusMessage;

namespace tamb {

// The first that answers of GNOME's idle monitor, KDE's screen saver and the X11 screen-saver
// extension on `x11Display` (empty: no X11 display). A service that is not on the bus is not asked
// until its name appears. The services are asked without waiting: a question gives the last answer
// grown by the time since, and the next one is on its way.
class LinuxLastInput : public QObject, public LastInput {
    Q_OBJECT

public:
    LinuxLastInput(QDBusConnection sessionBus, QByteArray x11Display);

    Duration secondsSinceLastInput() override;

private:
    // Asks `method` of `service` and passes its reply on, or an empty message when the service is
    // known to be absent.
    void ask(BusName &service, const QString &path, const QString &interface, const QString &method,
             std::function<void(const QDBusMessage &)> then);
    void askMutter();
    void askScreenSaver();
    // None: no source knows.
    void answered(std::optional<Duration> seconds);
    Duration known() const;

    QDBusConnection bus_;
    QByteArray x11Display_;
    BusName mutter_;
    BusName screenSaver_;
    bool asking_ = false;
    std::optional<Duration> answer_;
    QElapsedTimer answeredAt_;
};

} // namespace tamb
