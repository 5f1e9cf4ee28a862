/*
 * Checks the key events and the bytes built for SendInput, then the simulator that sends them
 * through a WindowsInputPort. The fake port takes key states from a table and decodes each block
 * it receives back into events, so the simulator tests compare readable {key, flags} pairs while
 * the 40-byte layout is checked along the way. One sendInput call becomes one batch, which makes
 * the grouping of events visible as well as their order. In the expected values flag 0 is key
 * down, 1 marks an extended key and 2 is key up, so 3 is the release of an extended key.
 */
#include "platform/windows/windows_input_records.h"
#include "platform/windows/windows_keystroke_simulator.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace windows_input;

namespace {

// Puts the value together byte by byte, so neither the alignment of the address nor the byte order
// of the host matters. The bytes 01 02 with width 2 give 1 | (2 << 8) = 513. The width may be at
// most 8, the size of the result.
std::uint64_t readLittleEndian(const std::byte* at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return value;
}

// Decodes a block back into events, failing the test on any byte that is not
// where a keyboard INPUT record puts it.
std::vector<KeyEvent> decodeBlock(const std::vector<std::byte>& block) {
    EXPECT_EQ(block.size() % 40, 0u);
    std::vector<KeyEvent> events;
    // EXPECT_EQ does not stop the function, so the bound keeps a block of odd size from being read
    // past its end: 90 bytes give two events, and the last 10 bytes are left alone.
    for (std::size_t offset = 0; offset + 40 <= block.size(); offset += 40) {
        const std::byte* record = block.data() + offset;
        EXPECT_EQ(readLittleEndian(record + 0, 4), 1u) << "type INPUT_KEYBOARD";
        EXPECT_EQ(readLittleEndian(record + 4, 4), 0u) << "padding after type";
        EXPECT_EQ(readLittleEndian(record + 10, 2), 0u) << "wScan";
        EXPECT_EQ(readLittleEndian(record + 16, 4), 0u) << "time";
        // dwExtraInfo is pointer-sized and starts on an 8-byte boundary in the 64-bit layout,
        // which leaves bytes 20 to 23 empty.
        EXPECT_EQ(readLittleEndian(record + 20, 4), 0u) << "padding before dwExtraInfo";
        EXPECT_EQ(readLittleEndian(record + 24, 8), 0u) << "dwExtraInfo";
        // The union is as large as its mouse member, 32 bytes; the keyboard member fills 24 of
        // them, so the last 8 carry nothing.
        EXPECT_EQ(readLittleEndian(record + 32, 8), 0u) << "unused tail of the union";
        events.push_back({static_cast<std::uint16_t>(readLittleEndian(record + 8, 2)),
                          static_cast<std::uint32_t>(readLittleEndian(record + 12, 4))});
    }
    return events;
}

// GetAsyncKeyState answers from a table; SendInput calls are kept as decoded batches.
class FakeInputPort final : public WindowsInputPort {
public:
    // The batches are held by reference because the simulator owns the port; the test reads them
    // from its own vector, which must outlive the simulator.
    explicit FakeInputPort(std::map<int, std::int16_t> states, std::vector<std::vector<KeyEvent>>& batches)
        : m_states(std::move(states)), m_batches(batches) {}

    // A key missing from the table counts as up. The table does not change when a release is sent,
    // so a held key stays held for the whole test.
    std::int16_t asyncKeyState(int virtualKey) override {
        const auto it = m_states.find(virtualKey);
        return it == m_states.end() ? 0 : it->second;
    }
    void sendInput(const std::vector<std::byte>& block) override { m_batches.push_back(decodeBlock(block)); }

private:
    std::map<int, std::int16_t> m_states;
    std::vector<std::vector<KeyEvent>>& m_batches;
};

// 0x8000 is 32768, one more than a signed 16-bit value can hold, hence the cast; the result is
// negative, with only bit 15 set.
constexpr std::int16_t kDown = static_cast<std::int16_t>(0x8000);
constexpr std::int16_t kDownAndPressedSinceLastCall = static_cast<std::int16_t>(0x8001);
constexpr std::int16_t kOnlyPressedSinceLastCall = 0x0001;

} // namespace

TEST(WindowsInputRecords, OneRecordHasTheKeyboardLayoutAtTheDocumentedOffsets) {
    struct Case {
        std::uint16_t key;
        std::uint32_t flags;
        std::array<std::uint8_t, 40> bytes;
    };
    // Only three places differ from zero: the type at byte 0, the key at byte 8 and the flags at
    // byte 12, each with its low byte first.
    const Case cases[] = {
        {0x43, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0x43, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x11, 2, {1, 0, 0, 0, 0, 0, 0, 0, 0x11, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x5C, 2, {1, 0, 0, 0, 0, 0, 0, 0, 0x5C, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Stale bytes in the buffer must not survive into the record.
        std::array<std::byte, 40> record;
        // The filler is nonzero in every byte, so a byte that setKeyInput leaves unwritten shows
        // up as 171 where the table expects 0 or another value.
        record.fill(std::byte{0xAB});
        setKeyInput(record.data(), c.key, c.flags);
        for (std::size_t i = 0; i < 40; ++i)
            EXPECT_EQ(static_cast<std::uint8_t>(record[i]), c.bytes[i]) << "key " << c.key << " byte " << i;
    }
    EXPECT_EQ(kInputRecordSize, 40u);
}

TEST(WindowsInputRecords, BlockHoldsFortyBytesPerEventInOrder) {
    const std::vector<KeyEvent> events = {{kVkShift, kKeyEventKeyUp}, {kVkV, 0}, {kVkMenu, kKeyEventKeyUp}};
    const std::vector<std::byte> block = buildInputBlock(events);
    ASSERT_EQ(block.size(), 120u);
    EXPECT_EQ(decodeBlock(block), events);
    EXPECT_TRUE(buildInputBlock({}).empty());
}

TEST(WindowsInputRecords, ComboIsControlDownKeyDownKeyUpControlUp) {
    // Plain numbers instead of the header's constants, so a wrong constant there cannot hide in
    // the expectation: 17 is Ctrl and 67 is C.
    const std::vector<KeyEvent> expected = {{17, 0}, {67, 0}, {67, 2}, {17, 2}};
    EXPECT_EQ(keyComboEvents(67), expected);
}

TEST(WindowsInputRecords, KeyIsDownOnlyWhenBitFifteenIsSet) {
    EXPECT_TRUE(isKeyDownState(kDown));
    EXPECT_TRUE(isKeyDownState(kDownAndPressedSinceLastCall));
    EXPECT_TRUE(isKeyDownState(static_cast<std::int16_t>(0xFFFF)));
    EXPECT_FALSE(isKeyDownState(kOnlyPressedSinceLastCall));
    EXPECT_FALSE(isKeyDownState(0));
    // All bits but the highest are set, and the key is still up: a test for "not zero" would get
    // this wrong.
    EXPECT_FALSE(isKeyDownState(0x7FFF));
}

TEST(WindowsKeystrokeSimulator, ReleasesHeldModifiersFirstThenSendsTheCombination) {
    struct Case {
        const char* name;
        std::map<int, std::int16_t> states;
        bool paste;
        // Expected sendInput calls in order: the releases, if there are any, form a batch of their
        // own ahead of the combination.
        std::vector<std::vector<KeyEvent>> batches;
    };
    const std::vector<KeyEvent> copy = {{17, 0}, {67, 0}, {67, 2}, {17, 2}};
    const std::vector<KeyEvent> paste = {{17, 0}, {86, 0}, {86, 2}, {17, 2}};
    // The map sorts its keys by number, 16 before 17, yet Ctrl (17) is released before Shift (16):
    // the order comes from the simulator, not from the table. Ctrl is released even though the
    // combination presses it again right after.
    const std::vector<Case> cases = {
        {"nothing held: no release batch", {}, false, {copy}},
        {"hotkey's Ctrl and Shift still held",
         {{16, kDown}, {17, kDownAndPressedSinceLastCall}},
         false,
         {{{17, 2}, {16, 2}}, copy}},
        {"every modifier held, released in test order",
         {{92, kDown}, {91, kDown}, {18, kDown}, {16, kDown}, {17, kDown}},
         true,
         {{{17, 2}, {16, 2}, {18, 2}, {91, 2}, {92, 2}}, paste}},
        {"a key only pressed earlier is not held",
         {{17, kOnlyPressedSinceLastCall}, {18, kDown}},
         true,
         {{{18, 2}}, paste}},
        {"a held letter is not a modifier", {{67, kDown}}, false, {copy}},
    };
    for (const Case& c : cases) {
        // Declared before the simulator so that it is destroyed after the port that refers to it.
        std::vector<std::vector<KeyEvent>> batches;
        WindowsKeystrokeSimulator simulator(std::make_unique<FakeInputPort>(c.states, batches),
                                            std::chrono::milliseconds(1));
        if (c.paste)
            QCoro::waitFor(simulator.simulatePaste());
        else
            QCoro::waitFor(simulator.simulateCopy());
        EXPECT_EQ(batches, c.batches) << c.name;
    }
}

TEST(WindowsInputRecords, ChordPressesModifiersInOrderAndReleasesThemInReverse) {
    EXPECT_EQ(chordEvents({kVkControl, kVkShift}, kVkC),
              (std::vector<KeyEvent>{{17, 0}, {16, 0}, {67, 0}, {67, 2}, {16, 2}, {17, 2}}));
    // Insert of the navigation block carries the extended-key flag on both of its events.
    EXPECT_EQ(chordEvents({kVkShift}, kVkInsert, kKeyEventExtendedKey),
              (std::vector<KeyEvent>{{16, 0}, {0x2D, 1}, {0x2D, 3}, {16, 2}}));
    // With no modifiers, just the key's own press and release remain.
    EXPECT_EQ(chordEvents({}, kVkV), (std::vector<KeyEvent>{{86, 0}, {86, 2}}));
}

TEST(WindowsKeystrokeSimulator, TerminalShortcutsAlsoReleaseHeldModifiersFirst) {
    struct Case {
        TerminalShortcut shortcut;
        // The shortcut alone; the release of the held Alt is added in the comparison below.
        std::vector<KeyEvent> chord;
    };
    const std::vector<Case> cases = {
        {TerminalShortcut::ctrlShiftC, {{17, 0}, {16, 0}, {67, 0}, {67, 2}, {16, 2}, {17, 2}}},
        {TerminalShortcut::ctrlShiftV, {{17, 0}, {16, 0}, {86, 0}, {86, 2}, {16, 2}, {17, 2}}},
        {TerminalShortcut::shiftInsert, {{16, 0}, {0x2D, 1}, {0x2D, 3}, {16, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<KeyEvent>> batches;
        WindowsKeystrokeSimulator simulator(
            std::make_unique<FakeInputPort>(std::map<int, std::int16_t>{{18, kDown}}, batches),
            std::chrono::milliseconds(1));
        QCoro::waitFor(simulator.simulateTerminalShortcut(c.shortcut));
        // Alt (18) is down in every case, so its release must arrive as a separate first batch;
        // otherwise the terminal would see Alt as part of the shortcut.
        EXPECT_EQ(batches, (std::vector<std::vector<KeyEvent>>{{{18, 2}}, c.chord}));
    }
}
