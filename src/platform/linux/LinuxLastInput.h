#pragma once

#include "platform/LastInput.h"

#include <QByteArray>
#include <QDBusConnection>

namespace tamb {

// The first that answers of GNOME's idle monitor, KDE's screen saver and the X11 screen-saver
// extension on `x11Display` (empty: no X11 display).
class LinuxLastInput : public LastInput {
public:
    LinuxLastInput(QDBusConnection sessionBus, QByteArray x11Display);

    Duration secondsSinceLastInput() override;

private:
    QDBusConnection bus_;
    QByteArray x11Display_;
};

} // namespace tamb
