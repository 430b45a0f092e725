#include "X11IdleTime.h"

// Xlib's macros (None, Bool, Status) clash with Qt's names, so Xlib stays in this file alone.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace tamb {

std::optional<uint64_t> x11IdleMilliseconds(const QByteArray &display)
{
    if (display.isEmpty())
        return std::nullopt;
    // Opened for each question: a connection kept open would end the process through Xlib's
    // default I/O error handler if the X server went away between questions.
    Display *connection = XOpenDisplay(display.constData());
    if (!connection)
        return std::nullopt;
    std::optional<uint64_t> idle;
    int eventBase = 0;
    int errorBase = 0;
    if (XScreenSaverQueryExtension(connection, &eventBase, &errorBase)) {
        if (XScreenSaverInfo *info = XScreenSaverAllocInfo()) {
            if (XScreenSaverQueryInfo(connection, DefaultRootWindow(connection), info))
                idle = info->idle;
            XFree(info);
        }
    }
    XCloseDisplay(connection);
    return idle;
}

} // namespace tamb
