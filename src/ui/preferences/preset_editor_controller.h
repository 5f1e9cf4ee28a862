#pragma once

#include "core/models/custom_preset.h"
#include "core/models/model_tier.h"
#include "transforms/reference_file.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

// What the preset editor ends with when saved.
struct PresetEditorResult {
    QString instruction;
    QString name;
    std::optional<QString> referenceFilePath;
    ModelTier tier = ModelTier::standard;
    bool operator==(const PresetEditorResult&) const = default;
};

// The custom preset editor's state and rules, without widgets: name and
// instruction, tier, the linked reference file with its status, the link and
// import errors, and the normalisation on save. File reads run off the
// interface thread; an answer for a path no longer linked is dropped.
class PresetEditorController final : public QObject {
    Q_OBJECT
public:
    // The instruction that hands the whole job to the reference file.
    static QString referenceInstruction();

    // `existing` set: editing that preset; its linked file is checked at once.
    explicit PresetEditorController(std::optional<CustomPreset> existing, QObject* parent = nullptr);

    bool isEditing() const { return m_editing; }
    const QString& name() const { return m_name; }
    const QString& instruction() const { return m_instruction; }
    ModelTier tier() const { return m_tier; }
    const std::optional<QString>& referencePath() const { return m_referencePath; }
    const std::optional<ReferenceFileStatus>& referenceStatus() const { return m_status; }
    const std::optional<QString>& linkError() const { return m_linkError; }
    const std::optional<QString>& importError() const { return m_importError; }

    void setName(const QString& name);
    // Typing in the instruction clears the import error.
    void setInstruction(const QString& instruction);
    void setTier(ModelTier tier);

    // Reads `path` completely; a file that cannot serve as reference keeps the
    // previous link and sets the link error.
    QCoro::Task<> linkFile(QString path);
    void removeLink();
    // Appends the file's text to the instruction once (the file is not linked).
    QCoro::Task<> importFile(QString path);
    // Offered while a file is linked and the instruction is blank.
    bool offersReferenceInstruction() const;
    void useReferenceInstruction();

    // The linked-file row's status line and whether it is in its error state.
    QString statusLine() const;
    bool statusIsError() const;

    // Both name and instruction hold text.
    bool canSave() const;
    // The record to save, or none when the normalised name or the instruction is empty.
    std::optional<PresetEditorResult> result() const;

    // "Custom: Email reply" -> "Email reply".
    static QString normalisedName(const QString& name);

Q_SIGNALS:
    void changed();
    // The instruction was replaced by the controller (import, reference instruction).
    void instructionReplaced(const QString& instruction);

private:
    QCoro::Task<> _checkStatus(QString path);

    bool m_editing;
    QString m_name;
    QString m_instruction;
    ModelTier m_tier = ModelTier::standard;
    std::optional<QString> m_referencePath;
    std::optional<ReferenceFileStatus> m_status;
    std::optional<QString> m_linkError;
    std::optional<QString> m_importError;
};
