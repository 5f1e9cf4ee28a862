/*
 * Holds the choices made in the hotkey editor and decides from them what may be saved. The setters
 * store a value and emit changed; the queries are worked out anew from the stored state and the
 * fixed inputs, so listeners can simply ask again. The availability message comes from outside and
 * belongs to the current chord.
 */
#include "ui/preferences/transform_hotkey_editor_controller.h"

#include "ui/preferences/hotkey_conflict.h"

#include <QCoreApplication>
#include <QSet>

namespace {
// Serves the free functions below; inside the class, tr() is the QObject member with the class
// name as context.
QString tr(const char* text) {
    return QCoreApplication::translate("TransformHotkeyEditor", text);
}
} // namespace

QString hotkeyDialogInstruction() {
    return tr("Hold the modifiers (Cmd/Ctrl, Shift, Alt), then press the key. At least one modifier is required.");
}

QString hotkeyModifierRequiredMessage() {
    return tr("Add a modifier key to make this a safe global shortcut.");
}

TransformHotkeyEditorController::TransformHotkeyEditorController(Inputs inputs, std::optional<TransformHotkey> existing,
                                                                 QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_editing(existing.has_value()) {
    if (existing) {
        m_transformId = existing->transformId;
        m_chord = existing->hotKey;
        m_skipPreview = existing->skipPreview;
    }
}

QList<TransformDefinition> TransformHotkeyEditorController::choices() const {
    QSet<QString> taken;
    for (const TransformHotkey& assignment : m_inputs.assignments)
        taken.insert(assignment.transformId);
    QList<TransformDefinition> list;
    // With transforms A, B and C, and hotkeys on A and C, editing A lists A and B. When nothing is
    // chosen, the comparison with the empty optional is false.
    for (const TransformDefinition& transform : m_inputs.transforms)
        if (!taken.contains(transform.id) || transform.id == m_transformId)
            list.append(transform);
    return list;
}

void TransformHotkeyEditorController::chooseTransform(const QString& id) {
    // An edited assignment keeps its transform, so the call is ignored then.
    if (m_editing || m_transformId == id)
        return;
    m_transformId = id;
    Q_EMIT changed();
}

void TransformHotkeyEditorController::setChord(const HotkeyChord& chord) {
    m_chord = chord;
    // The message was about the previous chord and would otherwise keep blocking the new one.
    m_unavailable.reset();
    Q_EMIT changed();
}

void TransformHotkeyEditorController::setSkipPreview(bool skip) {
    if (m_skipPreview == skip)
        return;
    m_skipPreview = skip;
    Q_EMIT changed();
}

void TransformHotkeyEditorController::setUnavailableMessage(std::optional<QString> message) {
    if (m_unavailable == message)
        return;
    m_unavailable = std::move(message);
    Q_EMIT changed();
}

std::optional<QString> TransformHotkeyEditorController::modifierError() const {
    if (m_chord && !m_chord->hasModifiers())
        return hotkeyModifierRequiredMessage();
    return std::nullopt;
}

std::optional<QString> TransformHotkeyEditorController::conflict() const {
    // An empty id stands for "no transform chosen yet".
    return transformHotkeyConflict(m_chord, m_transformId.value_or(QString()), m_inputs.paletteHotkey,
                                   m_inputs.assignments, m_inputs.transforms);
}

// The pointer leads into m_inputs, which is not altered after construction. It is null when
// nothing is chosen or the id is not in the list.
const TransformDefinition* TransformHotkeyEditorController::_chosen() const {
    if (!m_transformId)
        return nullptr;
    for (const TransformDefinition& transform : m_inputs.transforms)
        if (transform.id == *m_transformId)
            return &transform;
    return nullptr;
}

QString TransformHotkeyEditorController::skipPreviewSubtitle() const {
    const TransformDefinition* chosen = _chosen();
    if (chosen && chosen->requiresArgument)
        return tr("Apply the result as soon as it's ready instead of waiting in the preview. This transform asks for "
                  "input first, so it will still prompt before running.");
    return tr("Apply the result as soon as it's ready instead of waiting in the preview. Instant transforms paste "
              "straight back without opening the palette.");
}

bool TransformHotkeyEditorController::canSave() const {
    // The order matters: the chord is tested for presence before it is dereferenced.
    return m_transformId && m_chord && m_chord->hasModifiers() && !conflict() && !m_unavailable;
}

std::optional<TransformHotkey> TransformHotkeyEditorController::result() const {
    if (!canSave())
        return std::nullopt;
    // canSave() has established that both optionals hold a value.
    return TransformHotkey{*m_transformId, *m_chord, m_skipPreview};
}
