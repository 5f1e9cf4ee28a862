/*
 * Builds a trigger string from a chord: it refuses modifiers the format lacks, looks up the key's
 * name, then joins the parts. Both checks come before any text is assembled, so a failure never
 * carries a partial trigger.
 */
#include "platform/portal/portal_shortcut_trigger.h"

#include "platform/xkb_key_name.h"

#include <array>

namespace {

struct ModifierName {
    HotkeyModifier modifier;
    const char* name;
};

// The order the trigger lists them in.
constexpr std::array<ModifierName, 4> kModifierNames = {{
    {HotkeyModifier::control, "CTRL"},
    {HotkeyModifier::alt, "ALT"},
    {HotkeyModifier::shift, "SHIFT"},
    {HotkeyModifier::meta, "LOGO"},
}};

} // namespace

Result<QString> portalShortcutTrigger(const HotkeyChord& chord) {
    const QList<HotkeyModifier> modifiers = chord.modifiers.value_or(QList<HotkeyModifier>{});
    for (const HotkeyModifier modifier : modifiers) {
        if (modifier == HotkeyModifier::capsLock || modifier == HotkeyModifier::fn)
            return Result<QString>::failure(QStringLiteral("the modifier ") + hotkeyModifierDisplayName(modifier) +
                                            QStringLiteral(" cannot be part of a desktop shortcut"));
    }
    const KeyInfo* key = chord.key.info();
    // A key without info and a keysym without a name both leave this empty, so one check covers
    // both.
    const QString name = key ? xkbKeysymName(key->x11Keysym) : QString();
    if (name.isEmpty())
        return Result<QString>::failure(QString::fromLatin1(kInvalidKeyboardKeyMessage));

    QStringList parts;
    // Walking the table instead of the chord's list fixes the order and drops duplicates: shift,
    // control, shift gives CTRL+SHIFT.
    for (const ModifierName& entry : kModifierNames) {
        if (modifiers.contains(entry.modifier))
            parts.append(QString::fromLatin1(entry.name));
    }
    parts.append(name);
    return Result<QString>::success(parts.join(QLatin1Char('+')));
}
