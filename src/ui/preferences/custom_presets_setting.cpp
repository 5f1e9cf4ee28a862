/*
 * Shows the user's custom presets as rows and runs the dialogs that add, edit and delete them. The
 * notifier holds the data: the dialogs write to it, and its changed signal makes _rebuild()
 * replace the rows. The three dialog coroutines share m_dialogOpen, so a request made while one of
 * them waits returns at once. Each keeps a guarded pointer to the page and its own reference to
 * the notifier, so an answer that arrives after the page is gone still reaches the notifier, which
 * must outlive the wait.
 */
#include "ui/preferences/custom_presets_setting.h"

#include "state/custom_presets_notifier.h"
#include "ui/preferences/deletion_confirmation.h"
#include "ui/preferences/preferences_style.h"
#include "ui/preferences/reference_file_chip.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// At most two lines of `text` at `width`, the second cut with an ellipsis.
QString twoLines(const QString& text, const QFont& font, int width) {
    // One character replaces one, so offsets and lengths stay the same, and a line break in the
    // text cannot end a line early.
    const QString flat = QString(text).replace(u'\n', u' ');
    QTextLayout layout(flat, font);
    layout.beginLayout();
    QString result;
    for (int lineNumber = 0; lineNumber < 2; ++lineNumber) {
        QTextLine line = layout.createLine();
        // The text was used up by the line before, so there is nothing left to add.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString piece = flat.mid(line.textStart(), line.textLength());
        if (lineNumber == 1) {
            // With 100 characters and a second line that starts at 50 and holds 40, 90 is below
            // 100: the elider gets everything from 50 on, more than the line could hold, and cuts
            // it with an ellipsis. If the line reaches 100, just its own piece is passed.
            const bool more = line.textStart() + line.textLength() < flat.size();
            result += QFontMetrics(font).elidedText(
                more ? piece + flat.mid(line.textStart() + line.textLength()) : piece, Qt::ElideRight, width);
        } else {
            result += piece;
        }
    }
    layout.endLayout();
    return result;
}

} // namespace

CustomPresetsSetting::CustomPresetsSetting(CustomPresetsNotifier& presets, ReferenceFilePicker picker, QWidget* parent)
    : QWidget(parent), m_presets(presets), m_picker(std::move(picker)) {
    setObjectName(QStringLiteral("customPresetsSetting"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(preferences_ui::subduedText(
        tr("Save your own AI instructions as reusable transforms. Each appears in the list under Custom as "
           "\"Custom: <name>\" — search \"custom\" to find them all. A transform can also link a Markdown or text "
           "file (a glossary, a style guide) that is read fresh on every run."),
        this));
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("customPresetList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(6);
    layout->addWidget(m_list);
    m_add = preferences_ui::outlinedButton(AppIcon::plus, tr("Add custom transform"), this);
    m_add->setObjectName(QStringLiteral("addCustomPreset"));
    layout->addWidget(m_add, 0, Qt::AlignLeft);

    connect(m_add, &QPushButton::clicked, this, [this] { addPreset(); });
    connect(&m_presets, &StateNotifierBase::changed, this, &CustomPresetsSetting::_rebuild);
    _rebuild();
}

void CustomPresetsSetting::_rebuild() {
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        // deleteLater() keeps the widgets alive until control is back in the event loop, so a
        // rebuild reached from a row's own button does not delete that button while its signal is
        // being handled.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<CustomPreset>& presets = m_presets.value();
    if (presets.isEmpty()) {
        auto* empty = preferences_ui::subduedText(tr("No custom transforms yet."), m_list);
        empty->setObjectName(QStringLiteral("noCustomPresets"));
        m_listLayout->addWidget(empty);
        return;
    }
    for (const CustomPreset& preset : presets) {
        auto* row = new QFrame(m_list);
        row->setObjectName(QStringLiteral("customPresetRow"));
        row->setProperty("itemRow", true);
        row->setAccessibleName(preset.name);
        auto* title = new QLabel(preset.name, row);
        title->setProperty("settingTitle", true);
        // Names and instructions are free text, so markup in them has to show as typed.
        title->setTextFormat(Qt::PlainText);
        auto* instruction = new QLabel(row);
        setTextTone(instruction, TextTone::secondary);
        instruction->setFont(AppTheme::font(TextStyle::bodySmall));
        instruction->setTextFormat(Qt::PlainText);
        // The cut is measured with the label's own font, so the font has to be set first.
        instruction->setText(twoLines(preset.instruction, instruction->font(), 440));
        instruction->setAccessibleName(preset.instruction.left(200));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(title);
        texts->addWidget(instruction);
        if (preset.referenceFile)
            texts->addWidget(new ReferenceFileChip(*preset.referenceFile, row));
        QToolButton* edit = preferences_ui::iconButton(AppIcon::edit, tr("Edit"), row);
        QToolButton* remove = preferences_ui::iconButton(AppIcon::trash, tr("Delete"), row);
        // The handlers hold a copy of the id, because the preset reference ends with the loop and
        // the list may have changed by the time of a click. The id is looked up again then.
        const QString id = preset.id;
        connect(edit, &QToolButton::clicked, this, [this, id] { editPreset(id); });
        connect(remove, &QToolButton::clicked, this, [this, id] { confirmDelete(id); });
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 8, 8);
        line->setSpacing(6);
        line->addLayout(texts, 1);
        line->addWidget(edit, 0, Qt::AlignTop);
        line->addWidget(remove, 0, Qt::AlignTop);
        m_listLayout->addWidget(row);
    }
}

QCoro::Task<> CustomPresetsSetting::addPreset() {
    if (m_dialogOpen)
        co_return;
    QPointer<CustomPresetsSetting> self(this);
    m_dialogOpen = true;
    CustomPresetsNotifier& presets = m_presets;
    // Arguments are made before the co_await, in a statement of their own:
    // GCC 12 may destroy temporaries of a co_await expression twice.
    QCoro::Task<std::optional<PresetEditorResult>> editing = showCustomPresetEditorDialog(this, std::nullopt, m_picker);
    const std::optional<PresetEditorResult> result = co_await std::move(editing);
    // Only the flag needs the page; the result is stored through the local reference either way.
    if (self)
        self->m_dialogOpen = false;
    if (result)
        presets.add(result->name, result->instruction, result->referenceFilePath, result->tier);
}

QCoro::Task<> CustomPresetsSetting::editPreset(QString id) {
    if (m_dialogOpen)
        co_return;
    // A copy, not a reference, since the notifier's list may change while the editor is open. An
    // id that is no longer in the list opens no editor.
    std::optional<CustomPreset> existing;
    for (const CustomPreset& preset : m_presets.value())
        if (preset.id == id)
            existing = preset;
    if (!existing)
        co_return;
    QPointer<CustomPresetsSetting> self(this);
    m_dialogOpen = true;
    CustomPresetsNotifier& presets = m_presets;
    QCoro::Task<std::optional<PresetEditorResult>> editing = showCustomPresetEditorDialog(this, existing, m_picker);
    const std::optional<PresetEditorResult> result = co_await std::move(editing);
    if (self)
        self->m_dialogOpen = false;
    // Without a result the preset stays as it was. The last argument of copyWith() is true when
    // the editor came back with no linked file.
    if (!result)
        co_return;
    // Same id, so pins and hotkeys on it keep applying.
    presets.update(existing->copyWith(result->name, result->instruction, result->tier, result->referenceFilePath,
                                      !result->referenceFilePath.has_value()));
}

// The id is taken by value because it is needed again after the wait, when the caller's string may
// be gone.
QCoro::Task<> CustomPresetsSetting::confirmDelete(QString id) {
    if (m_dialogOpen)
        co_return;
    // The name serves the question alone; the removal goes by id.
    QString name;
    for (const CustomPreset& preset : m_presets.value())
        if (preset.id == id)
            name = preset.name;
    QPointer<CustomPresetsSetting> self(this);
    m_dialogOpen = true;
    CustomPresetsNotifier& presets = m_presets;
    QCoro::Task<bool> asking = confirmDeletion(this, tr("Delete custom transform?"), name);
    const bool confirmed = co_await std::move(asking);
    if (self)
        self->m_dialogOpen = false;
    if (confirmed)
        presets.remove(id);
}
