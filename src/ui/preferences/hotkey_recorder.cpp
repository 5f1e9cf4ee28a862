/*
 * Turns key presses and releases into a recorded chord and into the text a field shows for it.
 * Modifier presses build up m_pending; the next known key that isn't a modifier is joined with the
 * held modifiers into m_chord, and m_pending is emptied. The display methods derive their text
 * from these two members, and displayChanged tells the view to read them again.
 */
#include "ui/preferences/hotkey_recorder.h"

#include <QCoreApplication>

HotkeyModifierSet::HotkeyModifierSet(std::initializer_list<HotkeyModifier> modifiers) {
    for (HotkeyModifier modifier : modifiers)
        insert(modifier);
}

QList<HotkeyModifier> HotkeyModifierSet::ordered() const {
    QList<HotkeyModifier> list;
    for (HotkeyModifier modifier : kAllHotkeyModifiers)
        if (contains(modifier))
            list.append(modifier);
    return list;
}

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("HotkeyRecorder", text);
}

bool isUntrackedByToolkit(HotkeyModifier modifier) {
    return modifier == HotkeyModifier::capsLock || modifier == HotkeyModifier::fn;
}

QString modifierCap(HotkeyModifier modifier) {
    const QString label = hotkeyModifierDisplayName(modifier);
    return label.isEmpty() ? tr("Unknown") : label;
}

} // namespace

QStringList hotkeyChordKeyCaps(const HotkeyChord& chord) {
    QStringList caps;
    if (chord.modifiers)
        for (HotkeyModifier modifier : *chord.modifiers)
            caps << modifierCap(modifier);
    const KeyInfo* info = chord.key.info();
    caps << (info ? QString::fromLatin1(info->displayName) : tr("Unknown"));
    return caps;
}

HotkeyRecorder::HotkeyRecorder(std::optional<HotkeyChord> initial, QObject* parent)
    : QObject(parent), m_chord(std::move(initial)), m_scope(m_chord ? m_chord->scope : HotkeyScope::system) {}

HotkeyModifierSet HotkeyRecorder::_heldWith(HotkeyModifierSet held) const {
    for (HotkeyModifier modifier : kAllHotkeyModifiers)
        if (isUntrackedByToolkit(modifier) && m_trackedKeys.contains(modifier))
            held.insert(modifier);
    return held;
}

HotkeyRecorder::KeyOutcome HotkeyRecorder::keyPressed(const KeyInfo* key, HotkeyModifierSet held, bool isRepeat) {
    if (isRepeat)
        return KeyOutcome::consumed;
    if (key && key->modifier) {
        if (isUntrackedByToolkit(*key->modifier))
            m_trackedKeys.insert(*key->modifier);
        // The toolkit may not count the key itself yet; it is held now.
        held.insert(*key->modifier);
        m_pending = _heldWith(held);
        Q_EMIT displayChanged();
        return KeyOutcome::consumed;
    }
    const HotkeyModifierSet modifiers = _heldWith(held);
    // Escape and Tab keep their usual roles only when no modifier is held; with Control, for
    // example, they go on to be recorded like other keys.
    if (modifiers.isEmpty() && key) {
        const QLatin1StringView name(key->name);
        if (name == QLatin1StringView("escape")) {
            m_pending.clear();
            Q_EMIT displayChanged();
            return KeyOutcome::stopRecording;
        }
        if (name == QLatin1StringView("tab"))
            return KeyOutcome::ignored;
    }
    if (!key)
        return KeyOutcome::consumed; // a key no table knows cannot be grabbed either
    // The chord keeps the scope of the initial one, or system if there was none. ordered() makes
    // the result independent of the order in which the modifiers were pressed.
    m_chord = HotkeyChord::create(KeyboardKey::physical(key->usage), modifiers.ordered(), m_scope);
    m_pending.clear();
    Q_EMIT chordRecorded(*m_chord);
    Q_EMIT displayChanged();
    return KeyOutcome::consumed;
}

void HotkeyRecorder::keyReleased(const KeyInfo* key, HotkeyModifierSet held) {
    if (key && key->modifier) {
        m_trackedKeys.remove(*key->modifier);
        // The toolkit may still count the modifier that was just released.
        held.remove(*key->modifier);
    }
    // Once a chord is recorded nothing is pending, so letting go of its keys one by one doesn't
    // replace the shown chord with leftover modifiers.
    if (m_pending.isEmpty())
        return;
    m_pending = _heldWith(held);
    Q_EMIT displayChanged();
}

void HotkeyRecorder::setFocused(bool focused) {
    if (m_focused == focused)
        return;
    m_focused = focused;
    // Releases that happen without the focus don't arrive here, so held keys would otherwise seem
    // stuck when the focus returns.
    if (!focused) {
        m_pending.clear();
        m_trackedKeys.clear();
    }
    Q_EMIT displayChanged();
}

// Pending modifiers hide an earlier chord while they are held; if they are released without
// another key, the earlier chord shows again.
QStringList HotkeyRecorder::keyCaps() const {
    if (!m_pending.isEmpty()) {
        QStringList caps;
        for (HotkeyModifier modifier : m_pending.ordered())
            caps << modifierCap(modifier);
        return caps;
    }
    if (!m_chord)
        return {};
    return hotkeyChordKeyCaps(*m_chord);
}

QString HotkeyRecorder::hintText() const {
    if (!m_pending.isEmpty() || m_chord)
        return {};
    return m_focused ? tr("Press your key combination…") : tr("Click to record");
}

QString HotkeyRecorder::spokenText() const {
    const QStringList caps = keyCaps();
    if (caps.isEmpty())
        return hintText();
    // With two pending caps A and B this reads "A+B+…"; a recorded chord has no such ending.
    return caps.join(u'+') + (showsPlaceholderCap() ? QStringLiteral("+…") : QString());
}
