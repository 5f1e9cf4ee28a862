#pragma once

#include "core/models/hotkey_chord.h"
#include "core/models/transform_definition.h"
#include "core/models/transform_hotkey.h"

#include <QList>
#include <QString>
#include <optional>

// Why `recorded` cannot be given to `chosenTransformId`, or none. The chord
// must not be the palette hotkey (`paletteHotkey`, none meaning the default
// chord) nor the chord of another transform's assignment; the first match in
// list order decides. The assignment of the chosen transform itself is no
// conflict, so editing an assignment may keep its chord.
std::optional<QString> transformHotkeyConflict(const std::optional<HotkeyChord>& recorded,
                                               const QString& chosenTransformId,
                                               const std::optional<HotkeyChord>& paletteHotkey,
                                               const QList<TransformHotkey>& assignments,
                                               const QList<TransformDefinition>& transforms);
