/*
 * Compares a recorded chord with the palette hotkey, then with the transforms' assignments, and
 * words the first clash as a translated sentence.
 */
#include "ui/preferences/hotkey_conflict.h"

#include <QCoreApplication>

std::optional<QString> transformHotkeyConflict(const std::optional<HotkeyChord>& recorded,
                                               const QString& chosenTransformId,
                                               const std::optional<HotkeyChord>& paletteHotkey,
                                               const QList<TransformHotkey>& assignments,
                                               const QList<TransformDefinition>& transforms) {
    if (!recorded)
        return std::nullopt;
    const HotkeyChord palette = paletteHotkey ? *paletteHotkey : HotkeyChord::defaultChord();
    if (hotKeyChordEquals(*recorded, palette))
        return QCoreApplication::translate("TransformHotkeyEditor",
                                           "This combination is already used as the global hotkey.");
    for (const TransformHotkey& assignment : assignments) {
        // If transform A holds the recorded chord and A is being edited, its entry is skipped; if
        // B is being edited, the same entry is a conflict.
        if (assignment.transformId == chosenTransformId || !hotKeyChordEquals(assignment.hotKey, *recorded))
            continue;
        const QString opening =
            QCoreApplication::translate("TransformHotkeyEditor", "This combination is already assigned to ");
        for (const TransformDefinition& transform : transforms)
            if (transform.id == assignment.transformId)
                return opening + u'"' + transform.name + QStringLiteral("\".");
        // The assignment names a transform that isn't in the list, so there is no name to show,
        // but the chord is still taken.
        return opening + QCoreApplication::translate("TransformHotkeyEditor", "another transform") + u'.';
    }
    return std::nullopt;
}
