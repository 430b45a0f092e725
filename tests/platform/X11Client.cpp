/*
 * Opens an X11 display and returns it as an opaque shared pointer that closes it when the last
 * copy goes.
 */
#include "X11Client.h"

#include <X11/Xlib.h>

namespace tamb::testing {

std::shared_ptr<void> connectX11Client(const QByteArray &display)
{
    Display *connection = XOpenDisplay(display.constData());
    // A display that cannot be opened yields an empty pointer.
    if (!connection)
        return nullptr;
    return std::shared_ptr<void>(connection, [](void *open) { XCloseDisplay(static_cast<Display *>(open)); });
}

} // namespace tamb::testing
