/*
 * Sends copy and paste shortcuts to the focused X11 program as synthetic key events. The public
 * calls only pick a key and its modifiers; two coroutines do the work in one shared order: let go
 * of held keys, wait for the settle time, then look up key codes and send the chord. The factories
 * at the end yield this implementation when Qt runs on X11 and the server has XTest, and a
 * NoKeystrokeSimulator otherwise.
 */
#include "platform/x11/x11_keystroke_simulator.h"

#include <QCoroTimer>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>
#include <iterator>

namespace {

// Key codes on a standard keyboard (evdev code + 8), for keymaps that carry
// no such key at all.
constexpr unsigned int kKeycodeC = 54;
constexpr unsigned int kKeycodeV = 55;
constexpr unsigned int kKeycodeLeftControl = 37;
constexpr unsigned int kKeycodeLeftShift = 50;
constexpr unsigned int kKeycodeInsert = 118;

// The server reports pressed keys as 256 bits, one per key code, so code 37 is bit 5 of byte 4.
// The scan starts at 8 because X has no lower key codes.
void releaseHeldKeys(Display* display) {
    XUngrabKeyboard(display, CurrentTime);
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (unsigned int keycode = 8; keycode < 256; ++keycode) {
        if (keys[keycode / 8] & (1 << (keycode % 8)))
            XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    }
    // The caller sleeps next without touching the connection, so the queued releases must be
    // pushed out here or they would arrive together with the chord.
    XFlush(display);
}

// Xlib answers 0, which is no valid key code, when no key carries the keysym.
unsigned int keycodeOf(Display* display, KeySym keysym, unsigned int fallback) {
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    return keycode != 0 ? keycode : fallback;
}

// Presses the modifiers in order, then the key, and releases them in reverse.
void sendChord(Display* display, std::initializer_list<unsigned int> modifiers, unsigned int keycode) {
    for (const unsigned int modifier : modifiers)
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XFlush(display);
}

} // namespace

X11KeystrokeSimulator::X11KeystrokeSimulator(Display* display, std::chrono::milliseconds releaseSettleTime)
    : m_display(display), m_releaseSettleTime(releaseSettleTime) {}

QCoro::Task<> X11KeystrokeSimulator::simulateCopy() {
    return _sendModifiedCombo(XK_c, kKeycodeC, false);
}

QCoro::Task<> X11KeystrokeSimulator::simulatePaste() {
    return _sendModifiedCombo(XK_v, kKeycodeV, false);
}

QCoro::Task<> X11KeystrokeSimulator::simulateTerminalShortcut(TerminalShortcut shortcut) {
    switch (shortcut) {
    case TerminalShortcut::ctrlShiftC:
        return _sendModifiedCombo(XK_c, kKeycodeC, true);
    case TerminalShortcut::ctrlShiftV:
        return _sendModifiedCombo(XK_v, kKeycodeV, true);
    // Leaves the switch so that the return below also covers a value outside the enum.
    case TerminalShortcut::shiftInsert:
        break;
    }
    return _sendShiftInsert();
}

QCoro::Task<> X11KeystrokeSimulator::_sendModifiedCombo(unsigned long latinKeysym, unsigned int fallbackKeycode,
                                                        bool withShift) {
    // Only the connection is used after the wait, so nothing here depends on
    // this object still being alive then.
    Display* display = m_display;
    // Must come before the wait: a modifier still down when the chord arrives would change it, for
    // instance Ctrl+C into Ctrl+Alt+C.
    releaseHeldKeys(display);
    co_await QCoro::sleepFor(m_releaseSettleTime);
    const unsigned int control = keycodeOf(display, XK_Control_L, kKeycodeLeftControl);
    const unsigned int key = keycodeOf(display, latinKeysym, fallbackKeycode);
    if (withShift)
        sendChord(display, {control, keycodeOf(display, XK_Shift_L, kKeycodeLeftShift)}, key);
    else
        sendChord(display, {control}, key);
}

QCoro::Task<> X11KeystrokeSimulator::_sendShiftInsert() {
    Display* display = m_display;
    releaseHeldKeys(display);
    co_await QCoro::sleepFor(m_releaseSettleTime);
    sendChord(display, {keycodeOf(display, XK_Shift_L, kKeycodeLeftShift)},
              keycodeOf(display, XK_Insert, kKeycodeInsert));
}

std::unique_ptr<X11KeystrokeSimulator> X11KeystrokeSimulator::fromApplication() {
    // Null before the application object exists and when Qt runs on another platform, such as
    // Wayland.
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
