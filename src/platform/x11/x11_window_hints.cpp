#include "platform/x11/x11_window_hints.h"

#include <QGuiApplication>
#include <QList>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// EWMH _NET_WM_STATE client-message actions.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
// Source indication "normal application".
constexpr long kSourceApplication = 1;

QList<Atom> readStateProperty(Display* display, Window window, Atom netWmState) {
    QList<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, netWmState, 0, 1024, False, XA_ATOM, &type, &format, &count,
                                          &remaining, &data);
    if (status == Success && type == XA_ATOM && format == 32 && data) {
        // Format-32 properties come back as an array of long, whatever the
        // size of long is on this machine.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            atoms.append(static_cast<Atom>(values[i]));
    }
    if (data)
        XFree(data);
    return atoms;
}

void writeStateProperty(Display* display, Window window, Atom netWmState, const QList<Atom>& atoms) {
    if (atoms.isEmpty()) {
        XDeleteProperty(display, window, netWmState);
        return;
    }
    QList<unsigned long> values;
    values.reserve(atoms.size());
    for (Atom atom : atoms)
        values.append(atom);
    XChangeProperty(display, window, netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.constData()), static_cast<int>(values.size()));
}

} // namespace

X11WindowHints::X11WindowHints(_XDisplay* display) : m_display(display) {}

std::unique_ptr<X11WindowHints> X11WindowHints::fromApplication() {
    _XDisplay* display = nullptr;
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        display = x11->display();
    return std::make_unique<X11WindowHints>(display);
}

std::unique_ptr<WindowHints> WindowHints::forPlatform() {
    return X11WindowHints::fromApplication();
}

void X11WindowHints::setSkipTaskbar(QWindow& window, bool skip) {
    _setStates(window, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}, skip);
}

void X11WindowHints::setKeepAbove(QWindow& window, bool above) {
    _setStates(window, {"_NET_WM_STATE_ABOVE"}, above);
}

void X11WindowHints::setUserActionTime(QWindow& window, quint32 time) {
    if (!m_display)
        return;
    // _NET_WM_USER_TIME (EWMH): read by the window manager when the window is
    // mapped and compared with the user's last action elsewhere.
    const unsigned long value = time;
    XChangeProperty(m_display, static_cast<Window>(window.winId()), XInternAtom(m_display, "_NET_WM_USER_TIME", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XFlush(m_display);
}

void X11WindowHints::activateForUserAction(QWindow& window, quint32 time) {
    if (!m_display)
        return;
    // _NET_ACTIVE_WINDOW from an application (source 1) with the time stamp
    // of the user action that asked for the window. Qt's own request carries
    // the last time Qt saw, which predates a hotkey press taken from a grab,
    // and is refused as focus stealing.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window.winId());
    event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = kSourceApplication;
    event.xclient.data.l[1] = static_cast<long>(time);
    event.xclient.data.l[2] = 0;
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(m_display);
}

void X11WindowHints::_setStates(QWindow& window, std::initializer_list<const char*> stateNames, bool on) {
    if (!m_display)
        return;
    Display* display = m_display;
    const Window id = static_cast<Window>(window.winId());
    const Atom netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    QList<Atom> states;
    for (const char* name : stateNames)
        states.append(XInternAtom(display, name, False));

    if (!window.isVisible()) {
        // A withdrawn window: the property is ours to edit; the window manager
        // reads it when the window is mapped.
        QList<Atom> atoms = readStateProperty(display, id, netWmState);
        for (Atom state : states) {
            if (on && !atoms.contains(state))
                atoms.append(state);
            if (!on)
                atoms.removeAll(state);
        }
        writeStateProperty(display, id, netWmState, atoms);
    } else {
        // A mapped window: the window manager owns the property and takes
        // requests. One message carries at most two states.
        for (qsizetype first = 0; first < states.size(); first += 2) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = id;
            event.xclient.message_type = netWmState;
            event.xclient.format = 32;
            event.xclient.data.l[0] = on ? kStateAdd : kStateRemove;
            event.xclient.data.l[1] = static_cast<long>(states.at(first));
            event.xclient.data.l[2] = first + 1 < states.size() ? static_cast<long>(states.at(first + 1)) : 0;
            event.xclient.data.l[3] = kSourceApplication;
            XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &event);
        }
    }
    XFlush(display);
}
