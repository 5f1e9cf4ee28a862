#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class WaylandConnection;
struct zwp_virtual_keyboard_v1;

// Linux input key codes (linux/input-event-codes.h) of the keys sent here.
namespace evdev {
inline constexpr std::uint32_t kLeftCtrl = 29;
inline constexpr std::uint32_t kLeftShift = 42;
inline constexpr std::uint32_t kLeftAlt = 56;
inline constexpr std::uint32_t kC = 46;
inline constexpr std::uint32_t kV = 47;
inline constexpr std::uint32_t kInsert = 110;
} // namespace evdev

// One virtual keyboard on the compositor, kept for the life of the program,
// with a US keymap of its own: the compositor hands that keymap to the focused
// program before our first key, so the letters mean the same whatever layout
// the user types with (programs match Ctrl shortcuts on the Latin keys too).
//
// A chord is pressed like fingers do it: the modifier keys go down (the
// modifier state follows each of them), then the key, then everything comes
// up in reverse order. Nothing stays held: a chord ends with every key up, and
// the keyboard lets go of whatever is still down when it goes away mid-chord.
class WlrVirtualKeyboard {
public:
    struct Chord {
        std::vector<std::uint32_t> modifiers; // evdev codes of Ctrl, Shift, Alt
        std::uint32_t key = 0;
    };

    // None when the compositor offers no virtual keyboard or the keymap cannot be made.
    static std::unique_ptr<WlrVirtualKeyboard> create(WaylandConnection& connection,
                                                      std::chrono::milliseconds keyGap = std::chrono::milliseconds(8));
    ~WlrVirtualKeyboard();

    QCoro::Task<> press(Chord chord);
    // Types plain text made of the characters the US keymap has (letters,
    // digits, space, common punctuation); other characters are skipped.
    QCoro::Task<> type(QString text);

private:
    WlrVirtualKeyboard(WaylandConnection& connection, zwp_virtual_keyboard_v1* keyboard,
                       std::chrono::milliseconds keyGap);
    void _key(std::uint32_t code, bool down);
    std::uint32_t _modifierMask(std::uint32_t code) const;

    WaylandConnection& m_connection;
    zwp_virtual_keyboard_v1* m_keyboard;
    std::chrono::milliseconds m_keyGap;
    std::uint32_t m_depressed = 0;
    std::vector<std::uint32_t> m_down;
    std::uint32_t m_shiftMask = 1, m_ctrlMask = 4, m_altMask = 8;
};
