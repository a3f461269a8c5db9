/*
 * Finds a window by the start of its title over a display connection opened for that one call, and
 * brings it forward. Candidates come from the window manager's client list or, when that is empty,
 * from the root window's children. The choice decides the rest: a listed window is activated by a
 * message to the window manager, any other must be viewable and is restacked directly. Xlib errors
 * are ignored from just after the connection opens until just before it closes.
 */
#include "DesktopWindows.h"

#include "DebugLog.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <mutex>
#include <vector>

namespace {

// Windows of other programs may go at any moment; a request on one that is
// gone must not end this program through Xlib's default error handler.
int IgnoreXError(Display *, XErrorEvent *)
{
    return 0;
}

std::vector<Window> WindowProperty(Display *display, Window window, Atom property)
{
    // Format 32 data arrives as an array of C longs, even where a long has 64 bits, hence the
    // cast. The request is capped at 65536 entries; a missing or mistyped property gives an empty
    // list.
    std::vector<Window> result;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, XA_WINDOW, &type, &format, &count,
                           &after, &data)
            == Success
        && data && type == XA_WINDOW && format == 32) {
        const auto *windows = reinterpret_cast<const unsigned long *>(data);
        result.assign(windows, windows + count);
    }
    if (data)
        XFree(data);
    return result;
}

QString WindowName(Display *display, Window window, Atom netWmName, Atom utf8String)
{
    // The length is in 32-bit units, so at most 4096 bytes of title are fetched, ample for
    // matching a prefix.
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QString name;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8String, &type, &format, &count, &after,
                           &data)
            == Success
        && data && type == utf8String && format == 8)
        name = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    if (data)
        XFree(data);
    return name;
}

bool IsMapped(Display *display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

void RequestActivation(Display *display, Window root, Window window, Atom activeWindow)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.serial = 0;
    event.xclient.send_event = True;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = activeWindow;
    event.xclient.format = 32;
    // Source 2, a pager: the user asked for this window, so the window
    // manager's focus-stealing prevention does not apply.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    // Sent to the root with the substructure masks, where a window manager listens; the target
    // window itself does not get the message.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

} // namespace

bool RaiseDesktopWindowByTitlePrefix(const QString &prefix)
{
    if (prefix.isEmpty())
        return false;
    // The error handler is process-wide.
    static std::mutex xlibMutex;
    std::lock_guard<std::mutex> lock(xlibMutex);
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);

    const Window root = DefaultRootWindow(display);
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);

    std::vector<Window> windows = WindowProperty(display, root, clientList);
    const bool managed = !windows.empty();
    if (!managed) {
        Window rootReturn = 0;
        Window parentReturn = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        // Children come in stacking order from the bottom up, so the lowest match is the one
        // raised.
        if (XQueryTree(display, root, &rootReturn, &parentReturn, &children, &count) && children)
            windows.assign(children, children + count);
        if (children)
            XFree(children);
    }

    bool raised = false;
    for (Window window : windows) {
        const QString name = WindowName(display, window, netWmName, utf8String);
        if (name.isEmpty() || !name.startsWith(prefix))
            continue;
        // A managed window may be minimised and so unmapped; the window manager can still activate
        // it, so it is not skipped.
        if (!managed && !IsMapped(display, window))
            continue;
        TESS_DEBUG("raising window 0x%lx (%s)", window, qUtf8Printable(name));
        if (managed)
            RequestActivation(display, root, window, activeWindow);
        else
            XRaiseWindow(display, window);
        raised = true;
        break;
    }
    // Waits until the server has handled every request, so a late error about a vanished window
    // still meets the ignoring handler.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return raised;
}
