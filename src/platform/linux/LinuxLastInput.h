#pragma once

#include "platform/LastInput.h"
#include "platform/linux/BusName.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QVariant>

#include <optional>

namespace tamb {

// The first that answers of GNOME's idle monitor, KDE's screen saver and the X11 screen-saver
// extension on `x11Display` (empty: no X11 display). A service that is not on the bus is not asked
// until its name appears.
class LinuxLastInput : public LastInput {
public:
    LinuxLastInput(QDBusConnection sessionBus, QByteArray x11Display);

    Duration secondsSinceLastInput() override;

private:
    // The reply of `method` on `service`, or none when the service is absent or gives no answer.
    std::optional<QVariant> ask(BusName &service, const QString &path, const QString &interface, const QString &method);

    QDBusConnection bus_;
    QByteArray x11Display_;
    BusName mutter_;
    BusName screenSaver_;
};

} // namespace tamb
