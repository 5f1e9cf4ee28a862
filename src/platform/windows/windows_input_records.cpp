/*
 * Lists the key events of a combination and turns them into the byte block that SendInput takes.
 * The event functions only describe presses and releases in order; buildInputBlock then writes
 * each event as one record through setKeyInput. The key state comes in through a callback, so no
 * Windows call is made here.
 */
#include "platform/windows/windows_input_records.h"

#include <algorithm>

namespace windows_input {

namespace {

void putLittleEndian(std::byte* at, std::uint64_t value, std::size_t width) {
    // The lowest byte goes first: 0x0043 with width 2 is stored as 43 00, whatever the byte order
    // of the host.
    for (std::size_t i = 0; i < width; ++i)
        at[i] = static_cast<std::byte>((value >> (8 * i)) & 0xFFu);
}

} // namespace

// The caller must provide 40 writable bytes at record; nothing is checked here.
void setKeyInput(std::byte* record, std::uint16_t key, std::uint32_t flags) {
    // Start from zeros: the padding after the type, the union's unused tail and
    // the fields we leave at 0 must not carry stale bytes into SendInput.
    std::fill(record, record + kInputRecordSize, std::byte{0});
    putLittleEndian(record + kTypeOffset, kInputKeyboard, 4);
    putLittleEndian(record + kVirtualKeyOffset, key, 2);
    putLittleEndian(record + kScanCodeOffset, 0, 2);
    putLittleEndian(record + kFlagsOffset, flags, 4);
    putLittleEndian(record + kTimeOffset, 0, 4);
    putLittleEndian(record + kExtraInfoOffset, 0, 8);
}

std::vector<std::byte> buildInputBlock(const std::vector<KeyEvent>& events) {
    std::vector<std::byte> block(events.size() * kInputRecordSize, std::byte{0});
    // Record i starts at byte i * 40, so the third event fills bytes 80 to 119.
    for (std::size_t i = 0; i < events.size(); ++i)
        setKeyInput(block.data() + i * kInputRecordSize, events[i].virtualKey, events[i].flags);
    return block;
}

std::vector<KeyEvent> keyComboEvents(std::uint16_t key) {
    return {{kVkControl, 0}, {key, 0}, {key, kKeyEventKeyUp}, {kVkControl, kKeyEventKeyUp}};
}

std::vector<KeyEvent> chordEvents(const std::vector<std::uint16_t>& modifiers, std::uint16_t key,
                                  std::uint32_t keyFlags) {
    std::vector<KeyEvent> events;
    for (const std::uint16_t modifier : modifiers)
        events.push_back({modifier, 0});
    events.push_back({key, keyFlags});
    // The release repeats keyFlags so that it names the same key as the press: the extended flag 1
    // becomes 1 | 2 = 3.
    events.push_back({key, keyFlags | kKeyEventKeyUp});
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        events.push_back({*it, kKeyEventKeyUp});
    return events;
}

bool isKeyDownState(std::int16_t asyncKeyState) {
    // The cast to unsigned keeps the bit test free of sign extension: -32768 is 0x8000 and reads
    // as down, while 1 reads as up.
    return (static_cast<std::uint16_t>(asyncKeyState) & 0x8000u) != 0;
}

std::vector<KeyEvent> heldModifierReleases(const std::function<bool(std::uint16_t)>& isKeyDown) {
    std::vector<KeyEvent> releases;
    for (const std::uint16_t key : kHeldModifierOrder) {
        if (isKeyDown(key))
            releases.push_back({key, kKeyEventKeyUp});
    }
    return releases;
}

} // namespace windows_input
