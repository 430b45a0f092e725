#pragma once

#include <QByteArray>

#include <memory>

namespace tamb::testing {

// Keeps one client connected to the X11 display. An X server with no clients keeps resetting its
// last-input time, as no real desktop session ever does.
std::shared_ptr<void> connectX11Client(const QByteArray &display);

} // namespace tamb::testing
