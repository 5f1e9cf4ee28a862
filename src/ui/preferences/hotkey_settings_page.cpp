/*
 * Shows the palette hotkey and the list of per-transform hotkeys, and opens the dialogs that
 * change them. The widgets hold no settings of their own: the notifiers in m_holders do, and their
 * changed signals make _syncPalette and _rebuildList redraw from the current values. An edit
 * travels the other way, from a click through a coroutine that awaits a dialog and then writes the
 * outcome to a notifier. Both coroutines share m_dialogOpen, so one dialog runs at a time, and
 * each holds a HotkeyRecordingGuard while its dialog is open.
 */
#include "ui/preferences/hotkey_settings_page.h"

#include "state/all_transforms_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/hotkey_recording_notifier.h"
#include "state/transform_hotkeys_notifier.h"
#include "ui/preferences/desktop_shortcut_offer.h"
#include "ui/preferences/hotkey_recorder.h"
#include "ui/preferences/hotkey_recorder_field.h"
#include "ui/preferences/hotkey_recording_guard.h"
#include "ui/preferences/palette_hotkey_dialog.h"
#include "ui/preferences/preferences_style.h"
#include "ui/preferences/transform_hotkey_editor_dialog.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the static widgets once, then connects the signals, then fills in the parts that depend
// on state. The holders are references, so the notifiers must outlive this view.
HotkeysSettingsView::HotkeysSettingsView(Holders holders, HotkeyAvailabilityProbe probe, QWidget* parent,
                                         std::unique_ptr<DesktopShortcutStore> shortcutStore)
    : QWidget(parent), m_holders(holders), m_probe(std::move(probe)) {
    setObjectName(QStringLiteral("hotkeysSettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(8);

    // The palette hotkey row: a click anywhere on it opens the dialog too.
    m_paletteRow = new QWidget(this);
    m_paletteRow->setCursor(Qt::PointingHandCursor);
    // The row is a plain widget without a click signal, so eventFilter watches it. Mouse releases
    // that its child widgets leave unhandled propagate up to the row and are seen there as well.
    m_paletteRow->installEventFilter(this);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new QLabel(tr("Global hotkey"), m_paletteRow);
    title->setProperty("settingTitle", true);
    title->setFont(AppTheme::font(TextStyle::bodyLarge));
    m_paletteSubtitle = preferences_ui::subduedText(QString(), m_paletteRow);
    texts->addWidget(title);
    texts->addWidget(m_paletteSubtitle);
    m_paletteCaps = new KeyCapsLabel(m_paletteRow);
    m_editPalette = new QPushButton(m_paletteRow);
    m_editPalette->setObjectName(QStringLiteral("changePaletteHotkey"));
    m_editPalette->setIcon(appIcon(AppIcon::edit, palette().color(QPalette::ButtonText)));
    m_editPalette->setProperty("appIcon", int(AppIcon::edit));
    m_editPalette->setToolTip(tr("Change hotkey"));
    m_editPalette->setAccessibleName(tr("Change hotkey"));
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter pressed
    // elsewhere in the dialog could then trigger this one.
    m_editPalette->setAutoDefault(false);
    auto* row = new QHBoxLayout(m_paletteRow);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    // The texts take all the spare width, which pushes the key caps and the button to the right
    // edge.
    row->addLayout(texts, 1);
    row->addWidget(m_paletteCaps, 0, Qt::AlignVCenter);
    row->addWidget(m_editPalette, 0, Qt::AlignVCenter);
    layout->addWidget(m_paletteRow);

    layout->addSpacing(8);
    layout->addWidget(preferences_ui::divider(this));
    layout->addSpacing(8);
    layout->addWidget(preferences_ui::sectionHeading(tr("Transform hotkeys"), this));
    layout->addWidget(preferences_ui::subduedText(
        tr("Give a transform its own global hotkey: pressing it in any app captures the selected text and runs that "
           "transform directly. With ") +
            u'"' + tr("Skip preview (YOLO)") + u'"' +
            tr(" the result is applied as soon as it's ready — no preview stop."),
        this));
    m_add = preferences_ui::outlinedButton(AppIcon::plus, tr("Add transform hotkey"), this);
    m_add->setObjectName(QStringLiteral("addTransformHotkey"));
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    // A container of its own, so that _rebuildList can empty m_listLayout without touching the
    // headings and the button around it.
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("transformHotkeyList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 4, 0, 0);
    m_listLayout->setSpacing(6);
    layout->addWidget(m_list);
    addDesktopShortcutHelp(layout, std::move(shortcutStore));
    // The stretch takes up the leftover height and keeps the sections together at the top.
    layout->addStretch(1);

    // The lambda drops the returned task. The coroutine keeps running without it, so nobody sees
    // an exception that leaves it, which is why the coroutines catch what the dialog throws.
    connect(m_editPalette, &QPushButton::clicked, this, [this] { editPaletteHotkey(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addOrEditTransformHotkey(std::nullopt); });
    connect(&m_holders.settings, &StateNotifierBase::changed, this, &HotkeysSettingsView::_syncPalette);
    connect(&m_holders.transformHotkeys, &StateNotifierBase::changed, this, &HotkeysSettingsView::_rebuildList);
    // The rows show transform names as well as assignments, so a renamed or removed transform
    // needs a rebuild just as a changed hotkey does.
    connect(&m_holders.transforms, &StateNotifierBase::changed, this, &HotkeysSettingsView::_rebuildList);
    // The signals report only later changes, so the first contents have to be drawn by hand. Until
    // then the subtitle is empty and the list has no rows.
    _syncPalette();
    _rebuildList();
}

// Adds the help text and the commands in every case, but the offer only when a store was passed.
// Without one, m_desktopShortcutOffer keeps its null value, which callers of
// desktopShortcutOffer() must expect.
void HotkeysSettingsView::addDesktopShortcutHelp(QVBoxLayout* layout,
                                                 std::unique_ptr<DesktopShortcutStore> shortcutStore) {
    layout->addSpacing(8);
    layout->addWidget(preferences_ui::divider(this));
    layout->addSpacing(8);
    layout->addWidget(preferences_ui::sectionHeading(tr("Desktop shortcuts"), this));
    m_desktopShortcutHelp = preferences_ui::subduedText(
        tr("On Wayland, or to use your desktop's own shortcut settings, bind a key to one of these commands. The "
           "first captures the selected text and opens the palette; the second runs one transform (its ID as "
           "\"tandry-text list\" shows it, such as case.snake)."),
        this);
    m_desktopShortcutHelp->setObjectName(QStringLiteral("desktopShortcutHelp"));
    m_desktopShortcutHelp->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_desktopShortcutHelp);
    auto* commands = new QLabel(QStringLiteral("tandry-text palette\ntandry-text apply ID"), this);
    commands->setObjectName(QStringLiteral("desktopShortcutCommands"));
    commands->setFont(AppTheme::monospaceFont(13));
    // Plain text stops QLabel from guessing a format and keeps the line break between the two
    // commands.
    commands->setTextFormat(Qt::PlainText);
    commands->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Replaces the two-line label text for screen readers with one sentence that says what the
    // commands are for.
    commands->setAccessibleName(tr("Commands to bind: tandry-text palette, tandry-text apply ID"));
    commands->setContentsMargins(0, 4, 0, 0);
    m_desktopShortcutCommands = commands;
    layout->addWidget(commands);
    if (shortcutStore) {
        // Ownership of the store moves into the offer, so shortcutStore is null after this line.
        m_desktopShortcutOffer = new DesktopShortcutOffer(std::move(shortcutStore), m_holders.settings,
                                                          paletteCommandLineOfThisProcess(), this);
        layout->addWidget(m_desktopShortcutOffer);
    }
}

// Opens the dialog when the mouse is released over the palette row. Returning true ends the
// handling of that event; everything else goes on to the base class.
bool HotkeysSettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_paletteRow && event->type() == QEvent::MouseButtonRelease) {
        editPaletteHotkey();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// An unset hotkey means that the default chord applies. The wording depends on whether a chord is
// stored, not on which one: a stored chord equal to the default still gets the first text, while
// the caps look the same in both cases.
void HotkeysSettingsView::_syncPalette() {
    const std::optional<HotkeyChord>& stored = m_holders.settings.value().hotkey;
    m_paletteSubtitle->setText(stored ? tr("Press this combination in any app to capture the selected text")
                                      : tr("Default — press this combination in any app to capture text"));
    // An accessible name that has been set does not follow setText, so it is copied again after
    // each change.
    m_paletteSubtitle->setAccessibleName(m_paletteSubtitle->text());
    m_paletteCaps->setCaps(hotkeyChordKeyCaps(stored ? *stored : HotkeyChord::defaultChord()));
}

// Throws all rows away and builds them anew from the two notifiers, in the order of the
// assignments. No row outlives a change, so nothing should keep a pointer to one.
void HotkeysSettingsView::_rebuildList() {
    // takeAt hands over the layout item but not its widget, so the two are freed separately. The
    // widget has to wait for deleteLater, because this can run from the clicked signal of a button
    // inside that very row: remove changes the notifier, whose signal leads back here.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<TransformHotkey>& assignments = m_holders.transformHotkeys.value();
    if (assignments.isEmpty()) {
        auto* empty = preferences_ui::subduedText(tr("No transform hotkeys yet."), m_list);
        empty->setObjectName(QStringLiteral("noTransformHotkeys"));
        m_listLayout->addWidget(empty);
        return;
    }
    const QList<TransformDefinition>& transforms = m_holders.transforms.value();
    for (const TransformHotkey& assignment : assignments) {
        // Stays null when no transform has the assigned ID. Such an assignment still gets a row,
        // with a substitute name and a delete button but no edit button, so that the user can get
        // rid of it.
        const TransformDefinition* known = nullptr;
        for (const TransformDefinition& transform : transforms)
            if (transform.id == assignment.transformId) {
                known = &transform;
                break;
            }
        auto* row = new QFrame(m_list);
        row->setProperty("itemRow", true);
        row->setObjectName(QStringLiteral("transformHotkeyRow"));
        const QString name = known ? known->name : tr("Unknown transform (removed)");
        row->setAccessibleName(name);
        auto* title = new QLabel(name, row);
        title->setProperty("settingTitle", known != nullptr);
        setTextTone(title, known == nullptr ? TextTone::disabled : TextTone::normal);
        auto* subtitle = preferences_ui::subduedText(assignment.skipPreview ? tr("Applies result immediately (YOLO)")
                                                                            : tr("Opens the palette with a preview"),
                                                     row);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        auto* caps = new KeyCapsLabel(row);
        caps->setCaps(hotkeyChordKeyCaps(assignment.hotKey));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 8, 8);
        line->setSpacing(8);
        line->addLayout(texts, 1);
        line->addWidget(caps, 0, Qt::AlignVCenter);
        if (known) {
            QToolButton* edit = preferences_ui::iconButton(AppIcon::edit, tr("Edit"), row);
            // The lambda captures a copy of the assignment, since the loop variable refers into
            // the notifier's list, which may have changed by the time of the click.
            connect(edit, &QToolButton::clicked, this, [this, assignment] { addOrEditTransformHotkey(assignment); });
            line->addWidget(edit);
        }
        QToolButton* remove = preferences_ui::iconButton(AppIcon::trash, tr("Delete"), row);
        const QString id = assignment.transformId;
        connect(remove, &QToolButton::clicked, this, [this, id] { m_holders.transformHotkeys.remove(id); });
        line->addWidget(remove);
        m_listLayout->addWidget(row);
    }
}

// Runs the palette dialog and stores its outcome. The view may be destroyed while the coroutine is
// suspended, so everything needed after the co_await is a local: self, settings and result.
// Members must not be touched there except through self.
QCoro::Task<> HotkeysSettingsView::editPaletteHotkey() {
    if (m_dialogOpen)
        co_return;
    QPointer<HotkeysSettingsView> self(this);
    m_dialogOpen = true;
    const std::optional<HotkeyChord>& stored = m_holders.settings.value().hotkey;
    // A copy, because the reference above points into the settings value and should not be relied
    // on across the suspension.
    const HotkeyChord shown = stored ? *stored : HotkeyChord::defaultChord();
    AppSettingsNotifier& settings = m_holders.settings;
    PaletteHotkeyDialogResult result;
    {
        // The inner block ends the guard's life before the result is applied, so the recording
        // flag is already lowered when setHotkey or resetHotkey runs.
        const HotkeyRecordingGuard recording(m_holders.recording);
        try {
            QCoro::Task<PaletteHotkeyDialogResult> editing = showPaletteHotkeyDialog(this, shown, m_probe);
            result = co_await std::move(editing);
        } catch (...) {
            // Swallowing the exception lets the code below still clear m_dialogOpen. If it stayed
            // set, each later attempt to open either dialog would return at once.
            result = {};
        }
    }
    if (self)
        self->m_dialogOpen = false;
    switch (result.outcome) {
    case PaletteHotkeyDialogResult::Outcome::saved:
        // A saved outcome without a chord changes nothing.
        if (result.chord)
            settings.setHotkey(*result.chord);
        break;
    case PaletteHotkeyDialogResult::Outcome::reset:
        settings.resetHotkey();
        break;
    case PaletteHotkeyDialogResult::Outcome::cancelled:
        break;
    }
}

// Adds an assignment when existing is empty and edits the given one otherwise. The order of steps
// and the care about a destroyed view are the same as in editPaletteHotkey.
QCoro::Task<> HotkeysSettingsView::addOrEditTransformHotkey(std::optional<TransformHotkey> existing) {
    if (m_dialogOpen)
        co_return;
    QPointer<HotkeysSettingsView> self(this);
    m_dialogOpen = true;
    // The palette hotkey is passed on as stored, so it is empty while the default applies;
    // editPaletteHotkey fills in the default chord instead.
    TransformHotkeyEditorController::Inputs inputs{m_holders.transforms.value(), m_holders.transformHotkeys.value(),
                                                   m_holders.settings.value().hotkey};
    TransformHotkeysNotifier& hotkeys = m_holders.transformHotkeys;
    std::optional<TransformHotkey> result;
    {
        const HotkeyRecordingGuard recording(m_holders.recording);
        try {
            QCoro::Task<std::optional<TransformHotkey>> editing =
                showTransformHotkeyEditorDialog(this, std::move(inputs), std::move(existing), m_probe);
            result = co_await std::move(editing);
        } catch (...) {
            result.reset();
        }
    }
    if (self)
        self->m_dialogOpen = false;
    // An empty result, from an exception or from a dialog that returned no assignment, leaves the
    // hotkeys as they were.
    if (result)
        hotkeys.setFor(*result);
}
