#pragma once

#include "core/models/hotkey_chord.h"
#include "core/models/transform_definition.h"
#include "core/models/transform_hotkey.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The transform-hotkey editor's state and rules: which transforms it offers,
// the recorded chord, the skip-preview flag, the conflict check and when Save
// is possible.
class TransformHotkeyEditorController final : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        QList<TransformDefinition> transforms;
        QList<TransformHotkey> assignments;
        std::optional<HotkeyChord> paletteHotkey; // none: the default chord
    };

    // `existing` set: editing that assignment (its transform cannot change).
    TransformHotkeyEditorController(Inputs inputs, std::optional<TransformHotkey> existing, QObject* parent = nullptr);

    bool isEditing() const { return m_editing; }
    // Every transform in catalogue order except those that already have a
    // hotkey; the chosen one is always listed.
    QList<TransformDefinition> choices() const;

    const std::optional<QString>& transformId() const { return m_transformId; }
    const std::optional<HotkeyChord>& chord() const { return m_chord; }
    bool skipPreview() const { return m_skipPreview; }

    void chooseTransform(const QString& id);
    void setChord(const HotkeyChord& chord);
    void setSkipPreview(bool skip);
    // Set by the window-system check; blocks saving while present.
    void setUnavailableMessage(std::optional<QString> message);

    // "Add a modifier key…" when the recorded chord has none.
    std::optional<QString> modifierError() const;
    std::optional<QString> conflict() const;
    const std::optional<QString>& unavailableMessage() const { return m_unavailable; }
    QString skipPreviewSubtitle() const;
    bool canSave() const;
    // The assignment Save ends with, when saving is possible.
    std::optional<TransformHotkey> result() const;

Q_SIGNALS:
    void changed();

private:
    const TransformDefinition* _chosen() const;

    Inputs m_inputs;
    bool m_editing;
    std::optional<QString> m_transformId;
    std::optional<HotkeyChord> m_chord;
    bool m_skipPreview = false;
    std::optional<QString> m_unavailable;
};

// The text shared by both chord dialogs.
QString hotkeyDialogInstruction();
QString hotkeyModifierRequiredMessage();
