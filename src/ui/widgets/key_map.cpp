/*
 * Decides whether held modifiers fit a binding and builds the key text for hints.
 */
#include "ui/widgets/key_map.h"

namespace {

constexpr Qt::KeyboardModifiers kCommand = Qt::ControlModifier | Qt::MetaModifier;
constexpr Qt::KeyboardModifiers kAll = Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier;

} // namespace

bool modifiersMatch(ModifierMatch match, Qt::KeyboardModifiers modifiers) {
    switch (match) {
    case ModifierMatch::any:
        return true;
    case ModifierMatch::plain:
        // Other flags, such as the keypad's, do not count.
        return !(modifiers & kAll);
    case ModifierMatch::command:
        // Also true with Shift held, so for the same key a commandShift row has to stand before a
        // command row.
        return bool(modifiers & kCommand);
    case ModifierMatch::commandShift:
        return (modifiers & kCommand) && (modifiers & Qt::ShiftModifier);
    }
    return false;
}

QString keyLabelOf(int key, ModifierMatch modifiers, const char* label) {
    QString prefix;
    // The other two kinds get no prefix.
    if (modifiers == ModifierMatch::command)
        prefix = QStringLiteral("Ctrl+");
    else if (modifiers == ModifierMatch::commandShift)
        prefix = QStringLiteral("Ctrl+Shift+");
    if (label)
        return prefix + QString::fromUtf8(label);
    return prefix + QKeySequence(key).toString(QKeySequence::PortableText);
}
