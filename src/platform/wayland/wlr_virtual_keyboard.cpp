/*
 * Turns key chords and plain text into key events on a virtual keyboard in the compositor.
 * create() compiles a US keymap, passes it over in a memory file and keeps the modifier masks
 * taken from it. type() looks up each character's key and hands it to press(), which sends the
 * single steps through _key() with a pause between them. _key() records the keys that are down and
 * the modifier mask, and the destructor uses that record to release what is left.
 */
#include "platform/wayland/wlr_virtual_keyboard.h"

#include "platform/wayland/wayland_connection.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

Q_LOGGING_CATEGORY(lcKeyboard, "tandry.wayland.keyboard")

struct XkbKeymap {
    std::string text;
    // Bit masks as the keymap numbers its modifiers; 0 when it lacks that modifier.
    std::uint32_t shift = 0, ctrl = 0, alt = 0;
};

// The US layout as a keymap text, with the masks of its modifiers.
std::optional<XkbKeymap> usKeymap() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return std::nullopt;
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::optional<XkbKeymap> result;
    if (keymap) {
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (text) {
            const auto mask = [keymap](const char* name) -> std::uint32_t {
                const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
                // The mask is the bit at the modifier's index: index 2 gives 1 << 2 = 4.
                return index == XKB_MOD_INVALID ? 0 : (1u << index);
            };
            result = XkbKeymap{text, mask(XKB_MOD_NAME_SHIFT), mask(XKB_MOD_NAME_CTRL), mask(XKB_MOD_NAME_ALT)};
            // The library hands over a malloc'ed string; XkbKeymap already holds its own copy.
            std::free(text);
        }
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return result;
}

// Hands the keymap over in a sealed-size memory file, as the protocol wants
// (a file descriptor and its size, the text ending in a NUL).
bool sendKeymap(zwp_virtual_keyboard_v1* keyboard, const std::string& text) {
    const int fd = memfd_create("tandry-text-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    // One more than the text for the NUL that c_str() guarantees.
    const std::size_t size = text.size() + 1;
    bool written = true;
    std::size_t offset = 0;
    while (offset < size) {
        // A write may take only part of the text, so the loop goes on from offset until the NUL is
        // written too.
        const ssize_t n = ::write(fd, text.c_str() + offset, size - offset);
        if (n <= 0) {
            written = false;
            break;
        }
        offset += std::size_t(n);
    }
    if (written)
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, std::uint32_t(size));
    ::close(fd); // the request carries its own duplicate
    return written;
}

// Time stamps for the key events, counted from the first call. Only differences between them
// matter; the 32-bit value wraps after about 49.7 days.
std::uint32_t milliseconds() {
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return std::uint32_t(clock.elapsed());
}

// The key that types the character on the US layout, and whether Shift is needed.
std::optional<std::pair<std::uint32_t, bool>> usKeyFor(QChar character) {
    static const char* const kRows[][2] = {{"1234567890-=", "!@#$%^&*()_+"},
                                           {"qwertyuiop[]", "QWERTYUIOP{}"},
                                           {"asdfghjkl;'", "ASDFGHJKL:\""},
                                           {"zxcvbnm,./", "ZXCVBNM<>?"}};
    // Codes run on without a gap within each row, so a character's place in its string is added to
    // the row's first code. For 'C' that is row 3, place 2, shifted: 44 + 2 = 46 with Shift, the
    // same code as evdev::kC.
    static const std::uint32_t kFirstCode[] = {2, 16, 30, 44};
    // Keys outside the four runs are answered one by one; a shifted pair such as ` and ~ shares
    // one code.
    if (character == QLatin1Char(' '))
        return std::pair<std::uint32_t, bool>{57, false};
    if (character == QLatin1Char('\n'))
        return std::pair<std::uint32_t, bool>{28, false};
    if (character == QLatin1Char('\t'))
        return std::pair<std::uint32_t, bool>{15, false};
    if (character == QLatin1Char('`'))
        return std::pair<std::uint32_t, bool>{41, false};
    if (character == QLatin1Char('~'))
        return std::pair<std::uint32_t, bool>{41, true};
    if (character == QLatin1Char('\\'))
        return std::pair<std::uint32_t, bool>{43, false};
    if (character == QLatin1Char('|'))
        return std::pair<std::uint32_t, bool>{43, true};
    const char latin = character.toLatin1();
    // Characters outside Latin-1 become 0 here. strchr would find a 0 at the end of the first
    // string, place 12, and report code 14, so it must stop before the search.
    if (latin == 0)
        return std::nullopt;
    for (int row = 0; row < 4; ++row) {
        for (int shifted = 0; shifted < 2; ++shifted) {
            if (const char* at = std::strchr(kRows[row][shifted], latin))
                return std::pair<std::uint32_t, bool>{kFirstCode[row] + std::uint32_t(at - kRows[row][shifted]),
                                                      shifted == 1};
        }
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<WlrVirtualKeyboard> WlrVirtualKeyboard::create(WaylandConnection& connection,
                                                               std::chrono::milliseconds keyGap) {
    if (!connection.virtualKeyboardManager() || !connection.seat())
        return nullptr;
    // Compiled before the compositor object exists, so a failure here leaves nothing to destroy.
    const std::optional<XkbKeymap> keymap = usKeymap();
    if (!keymap) {
        qCWarning(lcKeyboard) << "no keyboard layout data (xkb-data) to build the virtual keyboard's keymap";
        return nullptr;
    }
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(connection.virtualKeyboardManager(), connection.seat());
    // No WlrVirtualKeyboard owns the protocol object yet, so this path destroys it by hand.
    if (!keyboard || !sendKeymap(keyboard, keymap->text)) {
        if (keyboard)
            zwp_virtual_keyboard_v1_destroy(keyboard);
        return nullptr;
    }
    std::unique_ptr<WlrVirtualKeyboard> result(new WlrVirtualKeyboard(connection, keyboard, keyGap));
    // Replaces the default masks with those of the keymap that was actually sent, so that the two
    // agree.
    result->m_shiftMask = keymap->shift;
    result->m_ctrlMask = keymap->ctrl;
    result->m_altMask = keymap->alt;
    // A compositor that refuses virtual keyboards to this client says so
    // with a protocol error, which ends the connection.
    if (!connection.roundtrip())
        return nullptr;
    return result;
}

WlrVirtualKeyboard::WlrVirtualKeyboard(WaylandConnection& connection, zwp_virtual_keyboard_v1* keyboard,
                                       std::chrono::milliseconds keyGap)
    : m_connection(connection), m_keyboard(keyboard), m_keyGap(keyGap) {}

WlrVirtualKeyboard::~WlrVirtualKeyboard() {
    if (m_connection.isAlive()) {
        // m_down is in press order, so walking it backwards releases the key of an interrupted
        // chord before its modifiers.
        for (auto it = m_down.rbegin(); it != m_down.rend(); ++it)
            zwp_virtual_keyboard_v1_key(m_keyboard, milliseconds(), *it, WL_KEYBOARD_KEY_STATE_RELEASED);
        if (m_depressed)
            zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        m_connection.flush();
    }
}

// Gives 0 for keys that are no modifiers, which tells _key() to leave the modifier state alone.
std::uint32_t WlrVirtualKeyboard::_modifierMask(std::uint32_t code) const {
    switch (code) {
    case evdev::kLeftShift:
        return m_shiftMask;
    case evdev::kLeftCtrl:
        return m_ctrlMask;
    case evdev::kLeftAlt:
        return m_altMask;
    default:
        return 0;
    }
}

// Sends one key change, keeps m_down and m_depressed in step with it and flushes at once, so that
// the pauses in press() also separate the events on the wire. Does nothing on a dead connection.
void WlrVirtualKeyboard::_key(std::uint32_t code, bool down) {
    if (!m_connection.isAlive())
        return;
    zwp_virtual_keyboard_v1_key(m_keyboard, milliseconds(), code,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (down)
        m_down.push_back(code);
    else
        std::erase(m_down, code);
    if (const std::uint32_t mask = _modifierMask(code)) {
        // With the masks Ctrl 4 and Shift 1, pressing Ctrl then Shift gives 4, then 5; releasing
        // Shift gives 4 again.
        m_depressed = down ? (m_depressed | mask) : (m_depressed & ~mask);
        // The whole mask is sent after the key event, with nothing latched or locked and layout
        // group 0.
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, m_depressed, 0, 0, 0);
    }
    m_connection.flush();
}

// The chord is taken by value because the coroutine still reads it after its pauses, when the
// caller's object may be gone. With n modifiers it waits 2n + 2 gaps: Ctrl+Shift+C takes 6, or 48
// ms at the default 8 ms. The last gap keeps the next chord apart from this one.
QCoro::Task<> WlrVirtualKeyboard::press(Chord chord) {
    for (const std::uint32_t modifier : chord.modifiers) {
        _key(modifier, true);
        co_await QCoro::sleepFor(m_keyGap);
    }
    _key(chord.key, true);
    co_await QCoro::sleepFor(m_keyGap);
    _key(chord.key, false);
    for (auto it = chord.modifiers.rbegin(); it != chord.modifiers.rend(); ++it) {
        co_await QCoro::sleepFor(m_keyGap);
        _key(*it, false);
    }
    co_await QCoro::sleepFor(m_keyGap);
}

QCoro::Task<> WlrVirtualKeyboard::type(QString text) {
    // Goes by UTF-16 unit; the two halves of a character beyond the basic plane each have no key
    // and are skipped.
    for (const QChar character : text) {
        const auto key = usKeyFor(character);
        if (!key)
            continue;
        Chord chord;
        if (key->second)
            chord.modifiers.push_back(evdev::kLeftShift);
        chord.key = key->first;
        // Waits for each chord to end before the next begins, so Shift from one character cannot
        // reach its neighbour. "Hi" becomes Shift with 35, then 23 alone.
        co_await press(chord);
    }
}
