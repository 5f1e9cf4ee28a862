#include "platform/x11/x11_keystroke_target.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QPointer>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// EWMH source indication of a pager or taskbar, which is what we act as: the
// user asked for the switch back through us.
constexpr long kSourcePager = 2;

// Reads a format-32 list property of the root window; none when it is absent.
// Properties of the root window cannot fail with BadWindow, so no error
// handler is needed around the request.
std::optional<std::vector<unsigned long>> readRootList(Display* display, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 4096, False, type,
                                          &actualType, &format, &count, &remaining, &data);
    std::optional<std::vector<unsigned long>> values;
    if (status == Success && actualType == type && format == 32 && data) {
        // Format-32 data comes back as an array of long whatever its size.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.emplace(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

std::optional<KeystrokeTarget::WindowId> activeWindowOf(Display* display) {
    const Atom activeAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    const auto values = readRootList(display, activeAtom, XA_WINDOW);
    if (!values || values->empty() || values->front() == None)
        return std::nullopt;
    return static_cast<KeystrokeTarget::WindowId>(values->front());
}

} // namespace

X11KeystrokeTarget::X11KeystrokeTarget(Display* display, xcb_connection_t* connection,
                                       std::chrono::milliseconds activationTimeout,
                                       std::chrono::milliseconds pollInterval)
    : m_display(display), m_connection(connection), m_activationTimeout(activationTimeout),
      m_pollInterval(pollInterval) {}

std::optional<KeystrokeTarget::WindowId> X11KeystrokeTarget::activeWindow() {
    return activeWindowOf(m_display);
}

std::optional<WindowClass> X11KeystrokeTarget::windowClass(WindowId window) {
    // WM_CLASS is two Latin-1 strings, each ending in a NUL: instance, class.
    const xcb_get_property_cookie_t cookie = xcb_get_property(m_connection, 0, static_cast<xcb_window_t>(window),
                                                              XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, &error);
    std::free(error);
    if (!reply)
        return std::nullopt;
    std::optional<WindowClass> names;
    const int length = xcb_get_property_value_length(reply);
    if (reply->type == XCB_ATOM_STRING && reply->format == 8 && length > 0) {
        const QList<QByteArray> parts =
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length).split('\0');
        names.emplace();
        names->instanceName = QString::fromLatin1(parts.value(0));
        names->className = QString::fromLatin1(parts.value(1));
    }
    std::free(reply);
    return names;
}

bool X11KeystrokeTarget::_isManaged(WindowId window) {
    const Atom clientList = XInternAtom(m_display, "_NET_CLIENT_LIST", False);
    const auto clients = readRootList(m_display, clientList, XA_WINDOW);
    if (!clients)
        return true;
    for (const unsigned long client : *clients) {
        if (client == window)
            return true;
    }
    return false;
}

QCoro::Task<bool> X11KeystrokeTarget::activate(WindowId window) {
    if (activeWindow() == window)
        co_return true;
    if (!_isManaged(window))
        co_return false;

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = m_display;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = kSourcePager;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = None;
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(m_display);

    // The window manager acts on its own schedule; look until it reports the
    // window as active or the time is up. Only copies are used after the first
    // wait, so the loop stays sound even if this object goes away meanwhile.
    Display* display = m_display;
    const auto timeout = m_activationTimeout;
    const auto interval = std::max(m_pollInterval, std::chrono::milliseconds(1));
    for (auto waited = std::chrono::milliseconds(0); waited < timeout; waited += interval) {
        co_await QCoro::sleepFor(interval);
        if (activeWindowOf(display) == window)
            co_return true;
    }
    co_return false;
}

std::unique_ptr<X11KeystrokeTarget> X11KeystrokeTarget::fromApplication() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!display || !connection)
        return nullptr;
    return std::make_unique<X11KeystrokeTarget>(display, connection);
}

std::unique_ptr<KeystrokeTarget> KeystrokeTarget::forPlatform() {
    if (auto target = X11KeystrokeTarget::fromApplication())
        return target;
    return std::make_unique<NoKeystrokeTarget>();
}
