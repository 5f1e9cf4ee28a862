/*
 * Holds the edited preset's values and checks or reads its reference file through coroutines. Each
 * setter ignores an unchanged value and otherwise emits changed(), after which a view reads the
 * state again. Linking reads the file first, then stores the path, then fetches its status;
 * importing copies the text into the instruction instead. After each wait the coroutines confirm
 * through a QPointer that the controller still exists before touching it. Names and instructions
 * are kept as typed and are cleaned up only in result().
 */
#include "ui/preferences/preset_editor_controller.h"

#include "core/utils/user_file.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {
// The text with its trailing whitespace removed.
QString trimmedEnd(const QString& text) {
    // Leading whitespace stays, unlike with trimmed(): "  a b \n" becomes "  a b". Text made only
    // of whitespace becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}
} // namespace

QString PresetEditorController::referenceInstruction() {
    return tr("Follow the instructions in the reference file.");
}

PresetEditorController::PresetEditorController(std::optional<CustomPreset> existing, QObject* parent)
    : QObject(parent), m_editing(existing.has_value()) {
    if (!existing)
        return;
    m_name = existing->name;
    m_instruction = existing->instruction;
    m_tier = existing->tier;
    m_referencePath = existing->referenceFile;
    // The answer always comes from the event loop, never inside the
    // constructor: "Checking…" is shown until then, however fast the disk is.
    if (m_referencePath)
        QTimer::singleShot(0, this, [this, path = *m_referencePath] { _checkStatus(path); });
}

void PresetEditorController::setName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT changed();
}

void PresetEditorController::setInstruction(const QString& instruction) {
    // Unchanged text still goes through while an import error is showing, since the call has to
    // clear that error.
    if (m_instruction == instruction && !m_importError)
        return;
    m_instruction = instruction;
    m_importError.reset();
    Q_EMIT changed();
}

void PresetEditorController::setTier(ModelTier tier) {
    if (m_tier == tier)
        return;
    m_tier = tier;
    Q_EMIT changed();
}

// The path is taken by value because the coroutine outlives the call; a reference could dangle
// after the first wait.
QCoro::Task<> PresetEditorController::_checkStatus(QString path) {
    QPointer<PresetEditorController> self(this);
    QCoro::Task<ReferenceFileStatus> checking = checkReferenceFile(path);
    ReferenceFileStatus status = co_await std::move(checking);
    // The link may have changed while the file was checked. If a.md was checked but b.md is linked
    // by now, the answer for a.md is dropped and the status of b.md is left alone.
    if (!self || self->m_referencePath != path)
        co_return;
    self->m_status = std::move(status);
    Q_EMIT self->changed();
}

QCoro::Task<> PresetEditorController::linkFile(QString entered) {
    QPointer<PresetEditorController> self(this);
    // Stored absolute ("~" expanded), so every run finds the same file.
    const QString path = user_file::absoluteUserPath(entered);
    QCoro::Task<ReferenceFileResult> reading = readReferenceFile(path);
    const ReferenceFileResult read = co_await std::move(reading);
    if (!self)
        co_return;
    if (!read) {
        // Only the error changes; the earlier path and its status stay as they were.
        self->m_linkError = read.error().shortMessage();
        Q_EMIT self->changed();
        co_return;
    }
    self->m_referencePath = path;
    // The old status belongs to the previous file. Clearing it before changed() makes statusLine()
    // show "Checking…" rather than the old size beside the new path.
    self->m_status.reset();
    self->m_linkError.reset();
    Q_EMIT self->changed();
    // Awaited, so linkFile completes only after the status check has ended. The controller may be
    // gone by then, so it is not used afterwards.
    QCoro::Task<> checking = self->_checkStatus(path);
    co_await std::move(checking);
}

void PresetEditorController::removeLink() {
    m_referencePath.reset();
    m_status.reset();
    m_linkError.reset();
    Q_EMIT changed();
}

QCoro::Task<> PresetEditorController::importFile(QString path) {
    QPointer<PresetEditorController> self(this);
    QCoro::Task<ReferenceFileResult> reading = readReferenceFile(path);
    const ReferenceFileResult read = co_await std::move(reading);
    if (!self)
        co_return;
    if (!read) {
        self->m_importError = read.error().shortMessage();
        Q_EMIT self->changed();
        co_return;
    }
    const QString fileText = read.value().trimmed();
    // Read after the wait, so text typed while the file was loading is kept. "Be brief. \n" and a
    // file holding "Use lists." give "Be brief.", an empty line and "Use lists."; a blank
    // instruction is replaced by the file's text alone.
    const QString kept = trimmedEnd(self->m_instruction);
    self->m_instruction = kept.trimmed().isEmpty() ? fileText : kept + QStringLiteral("\n\n") + fileText;
    self->m_importError.reset();
    // setInstruction is bypassed, so this signal tells a text field to take over the new text. It
    // comes before changed(), and both see the final state.
    Q_EMIT self->instructionReplaced(self->m_instruction);
    Q_EMIT self->changed();
}

bool PresetEditorController::offersReferenceInstruction() const {
    return m_referencePath && m_instruction.trimmed().isEmpty();
}

void PresetEditorController::useReferenceInstruction() {
    // Overwrites whatever the instruction holds; offersReferenceInstruction() is the check that it
    // is blank, and it is not repeated here.
    m_instruction = referenceInstruction();
    m_importError.reset();
    Q_EMIT instructionReplaced(m_instruction);
    Q_EMIT changed();
}

QString PresetEditorController::statusLine() const {
    // An empty status also occurs when no file is linked, so the line has meaning only while
    // referencePath() is set.
    if (!m_status)
        return tr("Checking…");
    if (m_status->notAFile)
        return tr("Not a regular file (") + m_status->resolvedPath +
               tr(") — link a Markdown or plain-text file instead.");
    if (!m_status->exists)
        return tr("File not found — it may have been moved or deleted. Relink or remove it.");
    // An unknown size counts as 0 and passes the limit. A file of exactly the limit is accepted,
    // since only a larger one is refused.
    const qint64 size = m_status->sizeBytes.value_or(0);
    if (size > kReferenceFileSizeLimit)
        return formatFileSize(size) + tr(" — larger than the ") + formatFileSize(kReferenceFileSizeLimit) +
               tr(" limit.");
    // A link shows where it really leads: that file is what a run sends.
    const bool linked = !m_status->resolvedPath.isEmpty() && m_status->resolvedPath != m_status->path;
    return (linked ? tr("→ ") + m_status->resolvedPath : m_status->directory) + QStringLiteral(" · ") +
           formatFileSize(size);
}

bool PresetEditorController::statusIsError() const {
    // These are the same three conditions that give an error text in statusLine(), and the two
    // must change together. A check still running is not an error.
    return m_status &&
           (m_status->notAFile || !m_status->exists || m_status->sizeBytes.value_or(0) > kReferenceFileSizeLimit);
}

bool PresetEditorController::canSave() const {
    return !m_name.trimmed().isEmpty() && !m_instruction.trimmed().isEmpty();
}

QString PresetEditorController::normalisedName(const QString& name) {
    QString normalised = name.trimmed();
    // The prefix is 7 characters long, matches in any case and is removed once: " CUSTOM: Email "
    // becomes "Email", while "Custom: Custom: A" becomes "Custom: A".
    if (normalised.startsWith(QLatin1StringView("custom:"), Qt::CaseInsensitive))
        normalised = normalised.mid(7).trimmed();
    return normalised;
}

std::optional<PresetEditorResult> PresetEditorController::result() const {
    const QString name = normalisedName(m_name);
    const QString instruction = m_instruction.trimmed();
    if (name.isEmpty() || instruction.isEmpty())
        return std::nullopt;
    // The values follow the field order of the struct. The first two are both strings, so swapping
    // them would still compile.
    return PresetEditorResult{instruction, name, m_referencePath, m_tier};
}
