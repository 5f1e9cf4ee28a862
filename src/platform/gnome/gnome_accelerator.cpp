/*
 * Converts a chord to GNOME's notation in two stages: it first turns down chords that cannot be
 * written, then joins the modifier prefixes and the key's keysym name. Nothing is built until the
 * checks have passed, so a caller gets a whole accelerator or a reason.
 */
#include "platform/gnome/gnome_accelerator.h"

#include "platform/xkb_key_name.h"

#include <array>

namespace {

struct ModifierName {
    HotkeyModifier modifier;
    const char* name;
};

// The order the accelerator lists them in.
constexpr std::array<ModifierName, 4> kModifierNames = {{
    {HotkeyModifier::control, "<Control>"},
    {HotkeyModifier::shift, "<Shift>"},
    {HotkeyModifier::alt, "<Alt>"},
    {HotkeyModifier::meta, "<Super>"},
}};

} // namespace

Result<QString> gnomeAccelerator(const HotkeyChord& chord) {
    const QList<HotkeyModifier> modifiers = chord.modifiers.value_or(QList<HotkeyModifier>{});
    for (const HotkeyModifier modifier : modifiers) {
        if (modifier == HotkeyModifier::capsLock || modifier == HotkeyModifier::fn)
            return Result<QString>::failure(QStringLiteral("GNOME cannot bind a shortcut with ") +
                                            hotkeyModifierDisplayName(modifier));
    }
    const KeyInfo* key = chord.key.info();
    if (key && key->modifier)
        return Result<QString>::failure(QStringLiteral("GNOME cannot bind the modifier key ") +
                                        QString::fromLatin1(key->displayName) + QStringLiteral(" on its own"));
    // An unknown key has no info and yields an empty name, so it ends in the same failure as a
    // keysym without a name.
    const QString name = key ? xkbKeysymName(key->x11Keysym) : QString();
    if (name.isEmpty())
        return Result<QString>::failure(QString::fromLatin1(kInvalidKeyboardKeyMessage));

    QString accelerator;
    // Walking the table instead of the chord's list fixes the order and drops duplicates: Shift,
    // Control, Shift with comma gives "<Control><Shift>comma".
    for (const ModifierName& entry : kModifierNames) {
        if (modifiers.contains(entry.modifier))
            accelerator += QLatin1StringView(entry.name);
    }
    return Result<QString>::success(accelerator + name);
}
