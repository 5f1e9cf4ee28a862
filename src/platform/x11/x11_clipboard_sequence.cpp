#include "platform/x11/x11_clipboard_sequence.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>

namespace {

// The wire layout of an XFixes SelectionNotify event as xcb delivers it.
struct SelectionNotifyWire {
    std::uint8_t responseType;
    std::uint8_t subtype;
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t owner;
    std::uint32_t selection;
    std::uint32_t timestamp;
    std::uint32_t selectionTimestamp;
};

} // namespace

X11ClipboardSequence::X11ClipboardSequence(Display* display, int xfixesEventBase)
    : m_display(display), m_notifyEventType(xfixesEventBase + XFixesSelectionNotify),
      m_rootWindow(DefaultRootWindow(display)), m_clipboardAtom(XInternAtom(display, "CLIPBOARD", False)) {
    XFixesSelectSelectionInput(m_display, m_rootWindow, m_clipboardAtom,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XFlush(m_display);
    QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
}

X11ClipboardSequence::~X11ClipboardSequence() {
    // The subscription is left in place: it belongs to the toolkit's connection,
    // which every counter shares, so cancelling it here would blind the others.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(this);
}

std::optional<std::uint32_t> X11ClipboardSequence::current() {
    return m_counter;
}

bool X11ClipboardSequence::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != m_notifyEventType)
        return false;
    SelectionNotifyWire notify;
    std::memcpy(&notify, message, sizeof notify);
    if (notify.window == m_rootWindow && notify.selection == m_clipboardAtom)
        ++m_counter;
    // Never swallow the event: the toolkit tracks the clipboard with it too.
    return false;
}

std::unique_ptr<X11ClipboardSequence> X11ClipboardSequence::fromApplication() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !QAbstractEventDispatcher::instance())
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase))
        return nullptr;
    int major = 0;
    int minor = 0;
    // Selection tracking arrived with XFixes 1.0; the version must be announced
    // before any XFixes request.
    if (!XFixesQueryVersion(display, &major, &minor) || major < 1)
        return nullptr;
    return std::make_unique<X11ClipboardSequence>(display, eventBase);
}

std::unique_ptr<ClipboardSequence> ClipboardSequence::forPlatform() {
    if (auto sequence = X11ClipboardSequence::fromApplication())
        return sequence;
    return std::make_unique<NoClipboardSequence>();
}
