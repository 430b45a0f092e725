#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace tamb {

// Milliseconds since the last input on the X11 display `display`, from its screen-saver
// extension; none when the display cannot be opened or lacks the extension.
std::optional<uint64_t> x11IdleMilliseconds(const QByteArray &display);

} // namespace tamb
