#include "platform/x11/x11_keystroke_simulator.h"

#include <QCoroTimer>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Key codes of the C and V keys on a standard keyboard (evdev code + 8), for
// keymaps that carry no Latin c or v at all.
constexpr unsigned int kKeycodeC = 54;
constexpr unsigned int kKeycodeV = 55;
constexpr unsigned int kKeycodeLeftControl = 37;

void releaseHeldKeys(Display* display) {
    XUngrabKeyboard(display, CurrentTime);
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (unsigned int keycode = 8; keycode < 256; ++keycode) {
        if (keys[keycode / 8] & (1 << (keycode % 8)))
            XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    }
    XFlush(display);
}

void sendKeyCombo(Display* display, unsigned int keycode) {
    KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    if (control == 0)
        control = kKeycodeLeftControl;
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XFlush(display);
}

} // namespace

X11KeystrokeSimulator::X11KeystrokeSimulator(Display* display, std::chrono::milliseconds releaseSettleTime)
    : m_display(display), m_releaseSettleTime(releaseSettleTime) {}

QCoro::Task<> X11KeystrokeSimulator::simulateCopy() {
    return _sendModifiedCombo(XK_c, kKeycodeC);
}

QCoro::Task<> X11KeystrokeSimulator::simulatePaste() {
    return _sendModifiedCombo(XK_v, kKeycodeV);
}

QCoro::Task<> X11KeystrokeSimulator::_sendModifiedCombo(unsigned long latinKeysym, unsigned int fallbackKeycode) {
    // Only the connection is used after the wait, so nothing here depends on
    // this object still being alive then.
    Display* display = m_display;
    releaseHeldKeys(display);
    co_await QCoro::sleepFor(m_releaseSettleTime);
    const KeyCode keycode = XKeysymToKeycode(display, latinKeysym);
    sendKeyCombo(display, keycode != 0 ? keycode : fallbackKeycode);
}

std::unique_ptr<X11KeystrokeSimulator> X11KeystrokeSimulator::fromApplication() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
        return nullptr;
    return std::make_unique<X11KeystrokeSimulator>(display);
}

std::unique_ptr<KeystrokeSimulator> KeystrokeSimulator::forPlatform() {
    if (auto simulator = X11KeystrokeSimulator::fromApplication())
        return simulator;
    return std::make_unique<NoKeystrokeSimulator>();
}
