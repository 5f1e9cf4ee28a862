#pragma once

#include "core/models/hotkey_chord.h"
#include "core/models/key_tables.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>

// A set of chord modifiers; listing it always gives the fixed chord order
// alt, capsLock, control, fn, meta, shift.
class HotkeyModifierSet final {
public:
    HotkeyModifierSet() = default;
    HotkeyModifierSet(std::initializer_list<HotkeyModifier> modifiers);

    void insert(HotkeyModifier modifier) { m_bits |= bit(modifier); }
    void remove(HotkeyModifier modifier) { m_bits &= quint8(~bit(modifier)); }
    bool contains(HotkeyModifier modifier) const { return (m_bits & bit(modifier)) != 0; }
    bool isEmpty() const { return m_bits == 0; }
    void clear() { m_bits = 0; }
    QList<HotkeyModifier> ordered() const;
    bool operator==(const HotkeyModifierSet&) const = default;

private:
    static quint8 bit(HotkeyModifier modifier) { return quint8(1u << int(modifier)); }
    quint8 m_bits = 0;
};

// The chord recorder's logic, without widgets: which modifiers are held,
// which chord was recorded, and what the field shows. The view feeds it key
// events translated to keys of the key tables plus the modifiers the
// toolkit reports as held right after the event.
class HotkeyRecorder final : public QObject {
    Q_OBJECT
public:
    // What the view does with a key event.
    enum class KeyOutcome {
        consumed,      // the recorder used it
        ignored,       // let it travel on (Tab moves the focus)
        stopRecording, // Escape without modifiers: give up the focus
    };

    explicit HotkeyRecorder(std::optional<HotkeyChord> initial, QObject* parent = nullptr);

    const std::optional<HotkeyChord>& chord() const { return m_chord; }
    const HotkeyModifierSet& pendingModifiers() const { return m_pending; }
    bool hasFocus() const { return m_focused; }

    // `key` is null for a key the tables do not know; `held` are the
    // toolkit's modifiers after the event (Caps Lock and Fn are tracked here
    // from their own key events, as toolkits do not report them held).
    KeyOutcome keyPressed(const KeyInfo* key, HotkeyModifierSet held, bool isRepeat);
    void keyReleased(const KeyInfo* key, HotkeyModifierSet held);
    void setFocused(bool focused);

    // What the field shows: key caps (modifiers, then the key) and whether a
    // dimmed "…" cap follows them; with no caps, hintText() applies.
    QStringList keyCaps() const;
    bool showsPlaceholderCap() const { return !m_pending.isEmpty(); }
    QString hintText() const;
    // A one-line reading of the field for screen readers.
    QString spokenText() const;

Q_SIGNALS:
    // A new chord was recorded (also one without modifiers; dialogs refuse those).
    void chordRecorded(const HotkeyChord& chord);
    // Anything shown changed.
    void displayChanged();

private:
    HotkeyModifierSet _heldWith(HotkeyModifierSet held) const;

    std::optional<HotkeyChord> m_chord;
    HotkeyScope m_scope;
    HotkeyModifierSet m_pending;
    // Lock-style modifiers seen pressed and not yet released.
    HotkeyModifierSet m_trackedKeys;
    bool m_focused = false;
};

// Key-cap labels of a chord: one per modifier as listed, then the key.
QStringList hotkeyChordKeyCaps(const HotkeyChord& chord);
