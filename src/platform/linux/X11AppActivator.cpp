#include "platform/linux/X11AppActivator.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace tamb {

X11AppActivator::X11AppActivator(std::string displayName) : m_displayName(std::move(displayName)) {}

namespace {

// A window can vanish between listing and asking for its pid; Xlib's default handler would end the
// whole program over that BadWindow.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// A 32-bit-format property as the list of values Xlib hands out (each in a long).
std::vector<unsigned long> longProperty(Display *display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, 1L << 16, False, type, &actualType, &format, &count,
                           &remaining, &data)
            == Success
        && data && actualType == type && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

} // namespace

bool X11AppActivator::activate(int32_t pid)
{
    if (m_displayName.empty() || pid <= 0)
        return false;
    Display *display = XOpenDisplay(m_displayName.c_str());
    if (!display)
        return false;
    const auto previousHandler = XSetErrorHandler(ignoreErrors);

    const Window root = DefaultRootWindow(display);
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    const Atom activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);

    bool sent = false;
    for (const unsigned long window : longProperty(display, root, clientList, XA_WINDOW)) {
        const std::vector<unsigned long> owner = longProperty(display, window, wmPid, XA_CARDINAL);
        if (owner.size() != 1 || owner.front() != static_cast<unsigned long>(pid))
            continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = activeWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // source: a pager, acting for the user, so focus stealing rules allow it
        event.xclient.data.l[1] = CurrentTime;
        event.xclient.data.l[2] = 0;
        sent = XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
        break;
    }
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
    return sent;
}

} // namespace tamb
