// The preferences window and its pages offscreen on a real preference file:
// sections and their pages, the General controls writing the store, the
// chord dialogs giving the hotkeys back on every way out, the Hotkeys and
// Transforms lists, and an accessible name on every control a user can reach.

#include "support/fake_startup_service.h"
#include "support/gui/widget_lookup.h"
#include "support/printers.h"
#include "support/test_app_state.h"

#include "core/preferences/preference_store.h"
#include "desktop/startup_enabled_notifier.h"
#include "desktop/startup_supported_notifier.h"
#include "state/all_transforms_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/custom_presets_notifier.h"
#include "state/hotkey_recording_notifier.h"
#include "state/transform_hotkeys_notifier.h"
#include "state/user_commands_notifier.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_run.h"
#include "ui/preferences/custom_presets_setting.h"
#include "ui/preferences/general_settings_page.h"
#include "ui/preferences/hotkey_recorder_field.h"
#include "ui/preferences/hotkey_settings_page.h"
#include "ui/preferences/language_picker_dialog.h"
#include "ui/preferences/palette_hotkey_dialog.h"
#include "ui/preferences/preferences_dialog.h"
#include "ui/preferences/preset_editor_dialog.h"
#include "ui/preferences/reference_file_chip.h"
#include "ui/preferences/transform_hotkey_editor_dialog.h"
#include "ui/preferences/transform_settings_page.h"
#include "ui/preferences/translation_languages_setting.h"
#include "ui/theme/theme_manager.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using M = HotkeyModifier;

// Turns the list into one std::string, so a failed comparison with "" prints the offending
// controls themselves. An empty list gives "", which is the passing case.
std::string joined(const QStringList& list) {
    return list.join(QStringLiteral("; ")).toStdString();
}

// Every control a user can reach by keyboard or pointer inside `root` that a
// screen reader would announce without a name.
QStringList unnamedControls(QWidget* root) {
    QStringList unnamed;
    // findChildren searches the whole tree below root but leaves out root itself, so root is put
    // in front. A dialog or page that takes focus is then held to the same rule as its children.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        // isVisibleTo asks whether the widget would show along with its window. Anything inside a
        // hidden parent is left out, so a page has to be the visible one when it is checked. A
        // widget with NoFocus takes neither tab nor click focus and is skipped as well.
        if (!widget->isVisibleTo(root->window()) || widget->focusPolicy() == Qt::NoFocus)
            continue;
        // Scroll bars and scroll area viewports are parts of another widget, which is checked in
        // its own right, so they need no name of their own.
        if (qobject_cast<QScrollBar*>(widget) || widget->objectName() == QStringLiteral("qt_scrollarea_viewport"))
            continue;
        // The query can return null. That counts as an empty name, so a control with no accessible
        // interface is reported and not passed over.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        if (name.trimmed().isEmpty())
            unnamed << QStringLiteral("%1 '%2' in %3")
                           .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                                QString::fromLatin1(
                                    widget->parentWidget() ? widget->parentWidget()->metaObject()->className() : "-"));
        // Rows of a list are items, not widgets, so findChildren never meets them. A row passes
        // with either an accessible text or a plain text, and is reported by its number and the
        // list's object name only when both are empty.
        if (auto* list = qobject_cast<QListWidget*>(widget))
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->data(Qt::AccessibleTextRole).toString().isEmpty() &&
                    list->item(row)->text().isEmpty())
                    unnamed << QStringLiteral("row %1 of %2").arg(row).arg(list->objectName());
    }
    return unnamed;
}

// Fixture that gives each test its own application state over a temporary directory. Pages are
// built on that state's real notifiers, so a test can click a control and then read the same
// notifier or the store to see the result. Only the startup service and the file and folder
// pickers are replaced by answers the test controls.
class PreferencesViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_state = makeTestAppState(m_dir, {.systemLanguageCode = QStringLiteral("de")});
        m_theme = std::make_unique<ThemeManager>(m_state->appSettings(), [] { return false; });
        m_theme->applyToApplication();
    }

    // Made on first use, after a test has set up the fake service.
    StartupSupportedNotifier& supported() {
        // Building the General page calls this, so m_startup.supported has to be set before
        // makeDialog opens that section. Later calls return the same notifier, and all General
        // pages of a test share it.
        if (!m_supported)
            m_supported = std::make_unique<StartupSupportedNotifier>(m_startup);
        return *m_supported;
    }
    StartupEnabledNotifier& enabled() {
        if (!m_enabled)
            m_enabled = std::make_unique<StartupEnabledNotifier>(m_startup);
        return *m_enabled;
    }

    // Deletes dialogs a test left open, including those reached when an ASSERT returns early.
    // googletest runs TearDown before it destroys the fixture, so the dialogs go while m_state and
    // the notifiers their pages were built from still exist.
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget))
                delete widget;
    }

    // The window's sections as the application lists them.
    static QList<PreferencesSection> sections() {
        // The order is the order of the rows in the window, and tests select by row number: row 1
        // is AI Models and row 3 is Hotkeys. Adding or moving a section means changing those
        // numbers too.
        return {{QStringLiteral("general"), QStringLiteral("General"), AppIcon::tune},
                {QStringLiteral("ai"), QStringLiteral("AI Models"), AppIcon::sparkle},
                {QStringLiteral("transforms"), QStringLiteral("Transforms"), AppIcon::bolt},
                {QStringLiteral("hotkeys"), QStringLiteral("Hotkeys"), AppIcon::keyboard},
                {QStringLiteral("usage"), QStringLiteral("Usage & Costs"), AppIcon::chart}};
    }

    // Page factory handed to the preferences window. Each page is created with the given parent,
    // which then owns it. The keys "ai" and "usage" fall through to nullptr, and the window has to
    // cope with a section that has no page.
    QWidget* makePage(const QString& section, QWidget* parent) {
        if (section == u"general")
            return new GeneralSettingsView(m_state->appSettings(), supported(), enabled(), m_state->updateConfig(),
                                           parent);
        // The empty second argument is the availability probe. With none supplied, no chord is
        // reported as held by another application here; that case has its own test, which passes a
        // probe to the palette dialog.
        if (section == u"hotkeys")
            return new HotkeysSettingsView(hotkeyHolders(), {}, parent);
        if (section == u"transforms")
            return new TransformsSettingsView(m_state->customPresets(), m_state->userCommands(), m_state->appSettings(),
                                              m_picker, commandServices(), parent);
        return nullptr; // pages of other builds
    }

    // These are the notifiers the tests read back afterwards. The recording one is true while a
    // chord dialog is open, which is how the tests see that hotkeys are held back.
    HotkeysSettingsView::Holders hotkeyHolders() {
        return {m_state->appSettings(), m_state->transformHotkeys(), m_state->allTransforms(),
                m_state->hotkeyRecordingActive()};
    }

    // Opens the window at the given section and hands it to the caller, who owns it. The factory
    // captures the fixture and can run again whenever a section is first shown, so the window must
    // not outlive the fixture.
    std::unique_ptr<PreferencesDialog> makeDialog(const QString& initial = QStringLiteral("general")) {
        auto dialog = std::make_unique<PreferencesDialog>(
            sections(), initial, [this](const QString& section, QWidget* parent) { return makePage(section, parent); });
        dialog->show();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so only
        // compiles in a function returning void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    PreferenceStore& store() { return m_state->preferences(); }

    // "Try it" runs through the application's executor; no folder is ever chosen.
    UserCommandEditorServices commandServices() {
        return {[this](const TransformDefinition& definition, const QString& text) {
                    return m_state->transformExecutor().execute(definition, text);
                },
                [](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        // The QFile closes when the function returns, which flushes the bytes. The caller can hand
        // the path to code that reads the file straight away.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Presses a chord on the recorder field through the widget, as a user would.
    static void pressChord(HotkeyRecorderField* field, Qt::KeyboardModifiers modifiers, Qt::Key key) {
        field->setFocus();
        QTest::keyClick(field, key, modifiers);
    }

    // Members are destroyed in reverse order of declaration. The startup notifiers go before
    // m_startup, the theme manager before m_state, and m_state before the directory that holds its
    // preference file. Keep each member below what it is built from.
    QTemporaryDir m_dir;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ThemeManager> m_theme;
    FakeStartupService m_startup;
    std::unique_ptr<StartupSupportedNotifier> m_supported;
    std::unique_ptr<StartupEnabledNotifier> m_enabled;
    // The next answer of m_picker. Empty stands for a picker closed without a choice, so a test
    // sets this before it clicks a link button.
    std::optional<QString> m_pickedFile;
    // Captures the fixture and reads m_pickedFile at the time of the call, not when the lambda is
    // made. A test can therefore change the answer between two clicks in the same editor.
    ReferenceFilePicker m_picker = [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return m_pickedFile; };
};

TEST_F(PreferencesViewsTest, SectionsShowTheirPagesAndANewWindowStartsAtTheRequestedOne) {
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->size(), QSize(820, 600));
    EXPECT_EQ(dialog->header()->text(), QStringLiteral("General"));
    EXPECT_NE(qobject_cast<GeneralSettingsView*>(dialog->page(QStringLiteral("general"))), nullptr);
    QStringList labels;
    for (int row = 0; row < dialog->sectionList()->count(); ++row)
        labels << dialog->sectionList()->item(row)->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("General"), QStringLiteral("AI Models"), QStringLiteral("Transforms"),
                                   QStringLiteral("Hotkeys"), QStringLiteral("Usage & Costs")}));

    // Moving the current row is enough to switch the section; no click is needed. Row 3 is Hotkeys
    // in the order of sections().
    dialog->sectionList()->setCurrentRow(3);
    EXPECT_EQ(dialog->category(), QStringLiteral("hotkeys"));
    EXPECT_EQ(dialog->header()->text(), QStringLiteral("Hotkeys"));
    EXPECT_NE(qobject_cast<HotkeysSettingsView*>(dialog->page(QStringLiteral("hotkeys"))), nullptr);
    dialog->sectionList()->setCurrentRow(1);
    // The factory returns nullptr for this section, yet the header still has to follow the
    // selection.
    EXPECT_EQ(dialog->header()->text(), QStringLiteral("AI Models"));
    EXPECT_EQ(dialog->page(QStringLiteral("ai")), nullptr) << "a section without a page shows nothing";
    dialog->closeButton()->click();
    EXPECT_FALSE(dialog->isVisible());

    // The first window was closed on AI Models. The second one starts at General, the section it
    // was given, so the last section visited is not carried over.
    auto again = makeDialog();
    EXPECT_EQ(again->category(), QStringLiteral("general"));
    auto atTransforms = makeDialog(QStringLiteral("transforms"));
    EXPECT_EQ(atTransforms->header()->text(), QStringLiteral("Transforms"));
}

TEST_F(PreferencesViewsTest, GeneralControlsWriteTheStoreAtOnce) {
    // Has to come before makeDialog: the window opens on General, and building that page creates
    // the startup notifiers from this service.
    m_startup.supported = true;
    auto dialog = makeDialog();
    auto* general = qobject_cast<GeneralSettingsView*>(dialog->page(QStringLiteral("general")));
    ASSERT_NE(general, nullptr);
    // Nothing has been stored yet, so this is the default choice. The buttons of the group carry
    // the ThemeMode values as their ids.
    EXPECT_TRUE(general->themeChoice()->button(int(ThemeMode::system))->isChecked());

    buttonNamed(general, QStringLiteral("Dark"))->click();
    // The choice is stored as a number: Dark writes 2 and Auto writes 0. The value is read right
    // after the click with no wait, so the write has to reach the store within the click itself.
    EXPECT_EQ(store().getInt(QStringLiteral("theme_mode")), 2);
    // The page is never given the theme manager. It changes here because it follows the same app
    // settings notifier that the page writes to.
    EXPECT_EQ(m_theme->brightness(), Brightness::dark);
    buttonNamed(general, QStringLiteral("Auto"))->click();
    EXPECT_EQ(store().getInt(QStringLiteral("theme_mode")), 0);

    // A single click turns auto paste off and, below, Vim mode on, so these two lines also pin the
    // defaults: the first starts on and the second off.
    general->autoPasteSwitch()->click();
    EXPECT_EQ(store().getBool(QStringLiteral("auto_paste_enabled")), false);
    general->vimModeSwitch()->click();
    EXPECT_EQ(store().getBool(QStringLiteral("vim_mode_enabled")), true);
    QStringList positions;
    for (int i = 0; i < general->positionMenu()->count(); ++i)
        positions << general->positionMenu()->itemText(i);
    EXPECT_EQ(positions, (QStringList{QStringLiteral("Center"), QStringLiteral("Top"), QStringLiteral("Bottom"),
                                      QStringLiteral("Top left"), QStringLiteral("Top right"),
                                      QStringLiteral("Bottom left"), QStringLiteral("Bottom right")}));
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it itself. Index 4 in the list above is "Top right", stored as "topRight".
    Q_EMIT general->positionMenu()->activated(4);
    EXPECT_EQ(store().getString(QStringLiteral("palette_window_position")), QStringLiteral("topRight"));
    ASSERT_NE(general->updateCheckSwitch(), nullptr) << "this build checks for updates itself";
    general->updateCheckSwitch()->click();
    EXPECT_EQ(store().getBool(QStringLiteral("auto_update_check_enabled")), false);

    // Launch at login appears once supported is known, and shows what the entry holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return general->launchAtLoginSwitch() != nullptr; }, 3000));
    // The switch can exist before it is ready for use. A click on a disabled button does nothing,
    // so the test waits until it is enabled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return general->launchAtLoginSwitch()->isEnabled(); }, 3000));
    general->launchAtLoginSwitch()->click();
    // The write is asynchronous. Waiting for the switch to be enabled lets it settle before the
    // checked state is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return general->launchAtLoginSwitch()->isEnabled(); }, 3000));
    EXPECT_TRUE(general->launchAtLoginSwitch()->isChecked());
    // Exactly one write came from one click. Showing the state of the entry at the start wrote
    // nothing.
    EXPECT_EQ(m_startup.writes, QList<bool>{true});

    // From here the service refuses writes. The click asks for off, the entry stays on, and the
    // switch has to end up checked again.
    m_startup.writesFail = true;
    general->launchAtLoginSwitch()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return general->launchAtLoginSwitch()->isEnabled(); }, 3000));
    EXPECT_TRUE(general->launchAtLoginSwitch()->isChecked()) << "a refused write leaves the switch as the entry is";
}

TEST_F(PreferencesViewsTest, WithoutLaunchAtLoginSupportThereIsNoStartupGroup) {
    m_startup.supported = false;
    auto dialog = makeDialog();
    // An absence cannot be waited for, so the test gives the answer about support a fixed time to
    // arrive. Without this the check could pass merely because the answer was still pending.
    QTest::qWait(50);
    auto* general = qobject_cast<GeneralSettingsView*>(dialog->page(QStringLiteral("general")));
    EXPECT_EQ(general->launchAtLoginSwitch(), nullptr);
    // The heading has to be missing too, or the page would show a group title with nothing under
    // it.
    for (QLabel* label : general->findChildren<QLabel*>())
        EXPECT_NE(label->text(), QStringLiteral("Startup"));
}

TEST_F(PreferencesViewsTest, EveryWayOutOfThePaletteHotkeyDialogGivesTheHotkeysBack) {
    enum class Exit { save, reset, cancel, close, pageGone };
    const HotkeyChord stored = HotkeyChord::create(KeyboardKey::physical(0x00070013 /* P */), QList<M>{M::alt});
    for (Exit exit : {Exit::save, Exit::reset, Exit::cancel, Exit::close, Exit::pageGone}) {
        // Stored again for every exit, because save and reset change it. The exits that should
        // change nothing are then compared with a known chord.
        m_state->appSettings().setHotkey(stored);
        // Held by pointer so that the last exit can destroy the page while its dialog is still
        // open. The probe is empty, so no chord is turned down as taken.
        auto page = std::make_unique<HotkeysSettingsView>(hotkeyHolders(), HotkeyAvailabilityProbe{});
        page->show();
        HotkeyRecordingNotifier& recording = m_state->hotkeyRecordingActive();
        page->paletteHotkeyEditButton()->click();
        PaletteHotkeyDialog* dialog = openDialog<PaletteHotkeyDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(recording.value()) << "hotkeys are held back while the dialog is open";
        EXPECT_EQ(dialog->recorderField()->chord(), stored);
        EXPECT_TRUE(dialog->saveButton()->isEnabled());
        switch (exit) {
        case Exit::save:
            pressChord(dialog->recorderField(), Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
            ASSERT_TRUE(dialog->saveButton()->isEnabled());
            dialog->saveButton()->click();
            break;
        case Exit::reset:
            dialog->resetButton()->click();
            break;
        case Exit::cancel:
            dialog->cancelButton()->click();
            break;
        case Exit::close:
            dialog->close();
            break;
        case Exit::pageGone:
            // Destroying the page with the dialog open is also a way out, and hotkeys would stay
            // off for the whole application if the flag were left set. After this, page is null,
            // so the checks below may use it only for save and reset.
            page.reset();
            break;
        }
        // The flag is cleared after the exit and not necessarily within it, hence the wait. The
        // exit's number is printed on failure, since all five share this line.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recording.value(); }, 3000)) << int(exit);
        const std::optional<HotkeyChord>& now = m_state->appSettings().value().hotkey;
        switch (exit) {
        case Exit::save:
            ASSERT_TRUE(now.has_value());
            // The chord was pressed with Control named before Alt, but the display name puts Alt
            // first. The order of the modifiers in the name does not depend on the order they were
            // given in.
            EXPECT_EQ(now->displayName(), QStringLiteral("Alt+Ctrl+K"));
            EXPECT_EQ(page->paletteHotkeySubtitle()->text(),
                      QStringLiteral("Press this combination in any app to capture the selected text"));
            break;
        case Exit::reset:
            EXPECT_FALSE(now.has_value());
            // Reset removes the key from the store and does not write the default chord there. An
            // empty hotkey stands for the default, which the page still shows as Ctrl+Shift+Comma.
            EXPECT_FALSE(store().contains(QStringLiteral("global_hotkey")));
            EXPECT_EQ(page->paletteHotkeySubtitle()->text(),
                      QStringLiteral("Default — press this combination in any app to capture text"));
            EXPECT_EQ(page->paletteHotkeyCaps()->accessibleName(), QStringLiteral("Ctrl+Shift+Comma"));
            break;
        default:
            // Cancel, close and losing the page must all leave the stored chord untouched.
            EXPECT_EQ(now, stored) << int(exit);
            break;
        }
    }
}

TEST_F(PreferencesViewsTest, APaletteChordWithoutModifierOrHeldElsewhereCannotBeSaved) {
    // The probe answers with a text when a chord is held elsewhere and with nullopt when it is
    // free. Here only Ctrl+F1 is taken. The chord is a by-value parameter, so the coroutine keeps
    // its own copy.
    PaletteHotkeyDialog dialog(HotkeyChord::defaultChord(),
                               [](HotkeyChord chord) -> QCoro::Task<std::optional<QString>> {
                                   if (chord.displayName() == QStringLiteral("Ctrl+F1"))
                                       co_return QStringLiteral("taken");
                                   co_return std::nullopt;
                               });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A missing modifier is refused as soon as the key is pressed, so no wait is needed. The next
    // two chords pass that check and go on to the probe, whose answer may come later.
    pressChord(dialog.recorderField(), Qt::NoModifier, Qt::Key_K);
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    EXPECT_EQ(dialog.errorLabel()->text(), QStringLiteral("Add a modifier key to make this a safe global shortcut."));
    pressChord(dialog.recorderField(), Qt::ControlModifier, Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.errorLabel()->isHidden(); }, 2000));
    EXPECT_TRUE(
        dialog.errorLabel()->text().contains(QStringLiteral("Another application already uses this combination")));
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    // A free chord after a refused one has to clear the message and enable Save again. An earlier
    // refusal must not stick.
    pressChord(dialog.recorderField(), Qt::ControlModifier, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.saveButton()->isEnabled(); }, 2000));
    EXPECT_TRUE(dialog.errorLabel()->isHidden());
}

TEST_F(PreferencesViewsTest, TransformHotkeysAreAddedListedEditedAndDeleted) {
    HotkeysSettingsView page(hotkeyHolders(), {});
    page.show();
    EXPECT_NE(page.findChild<QLabel*>(QStringLiteral("noTransformHotkeys")), nullptr);
    page.addTransformHotkeyButton()->click();
    TransformHotkeyEditorDialog* editor = openDialog<TransformHotkeyEditorDialog>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Add transform hotkey"));
    EXPECT_TRUE(m_state->hotkeyRecordingActive().value());
    // The entry is found by the transform id in its item data, so the test does not depend on the
    // order or wording of the list.
    editor->transformPicker()->setCurrentIndex(editor->transformPicker()->findData(QStringLiteral("case.upper")));
    // No hotkey has been stored in this test, so the global one is the default, Ctrl+Shift+Comma.
    // Choosing the same chord for a transform has to be refused.
    pressChord(editor->recorderField(), Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Comma);
    EXPECT_EQ(editor->errorLabel()->text(), QStringLiteral("This combination is already used as the global hotkey."));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    pressChord(editor->recorderField(), Qt::ControlModifier | Qt::AltModifier, Qt::Key_U);
    editor->skipPreviewBox()->click();
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    editor->saveButton()->click();
    // The flag goes back to false once the editor is done, so waiting for it also gives the save
    // time to land before the list is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_state->hotkeyRecordingActive().value(); }, 3000));

    const QList<TransformHotkey>& list = m_state->transformHotkeys().value();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().transformId, QStringLiteral("case.upper"));
    EXPECT_EQ(list.first().hotKey.displayName(), QStringLiteral("Alt+Ctrl+U"));
    EXPECT_TRUE(list.first().skipPreview);
    // Checks the stored text as well as the notifier, since an assignment held only in memory
    // would be lost on restart.
    EXPECT_TRUE(store().getString(QStringLiteral("transform_hotkeys"))->contains(QStringLiteral("case.upper")));

    // One turn of the event loop, in which qWait also carries out deferred deletions. Rows waiting
    // to be deleted are then not counted with the current ones.
    QTest::qWait(0);
    auto rows = page.transformHotkeyList()->findChildren<QFrame*>(QStringLiteral("transformHotkeyRow"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_NE(buttonNamed(rows.first(), QStringLiteral("Edit")), nullptr);
    bool subtitleShown = false;
    for (QLabel* label : rows.first()->findChildren<QLabel*>())
        subtitleShown |= label->text() == QStringLiteral("Applies result immediately (YOLO)");
    EXPECT_TRUE(subtitleShown);

    // An assignment of a transform that no longer exists: no edit button.
    m_state->transformHotkeys().setFor({QStringLiteral("custom.preset.gone"),
                                        HotkeyChord::create(KeyboardKey::physical(0x0007000a), QList<M>{M::meta}),
                                        false});
    QTest::qWait(0);
    // The new assignment is appended, so it is the last row. The row stays in the list because
    // deleting it is the only way left to free its chord.
    rows = page.transformHotkeyList()->findChildren<QFrame*>(QStringLiteral("transformHotkeyRow"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.last()->accessibleName(), QStringLiteral("Unknown transform (removed)"));
    EXPECT_EQ(buttonNamed(rows.last(), QStringLiteral("Edit")), nullptr);
    // Deletion here needs no confirmation: the count drops from 2 to 1 within the click.
    buttonNamed(rows.last(), QStringLiteral("Delete"))->click();
    EXPECT_EQ(m_state->transformHotkeys().value().size(), 1);
}

TEST_F(PreferencesViewsTest, TheHotkeysPageShowsTheCommandsToBindAsSelectableText) {
    HotkeysSettingsView page(hotkeyHolders(), {});
    page.resize(560, 640);
    page.show();
    QLabel* help = page.desktopShortcutHelp();
    QLabel* commands = page.desktopShortcutCommands();
    ASSERT_NE(help, nullptr);
    ASSERT_NE(commands, nullptr);
    EXPECT_TRUE(help->text().startsWith(QStringLiteral("On Wayland, or to use your desktop's own shortcut settings")));
    EXPECT_EQ(commands->text(), QStringLiteral("tandry-text palette\ntandry-text apply ID"));
    // Selectable, so the user can copy a command into the desktop's settings.
    for (QLabel* label : {help, commands}) {
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(label->isVisible());
    }
    // "tandry-text palette" is 19 characters long, so this selects exactly the first line without
    // the line break. The selected text is what a user would copy.
    commands->setSelection(0, 19);
    EXPECT_EQ(commands->selectedText(), QStringLiteral("tandry-text palette"));
    // Both lines fit the label: nothing is cut off.
    EXPECT_GE(commands->height(), commands->sizeHint().height());
    // Measured with the label's own font against the second command, which at 20 characters is one
    // longer than the first.
    EXPECT_GE(commands->width(),
              QFontMetrics(commands->font()).horizontalAdvance(QStringLiteral("tandry-text apply ID")));
}

TEST_F(PreferencesViewsTest, APresetWithAReferenceFileIsAddedShownAndDeletedAfterConfirmation) {
    // 2048 bytes, which the editor and the chip both have to show as "2 KB".
    const QString guide = writeFile(QStringLiteral("guide.md"), QByteArray(2048, 'g'));
    TransformsSettingsView page(m_state->customPresets(), m_state->userCommands(), m_state->appSettings(), m_picker,
                                commandServices());
    page.resize(560, 700);
    page.show();
    page.presets()->addButton()->click();
    PresetEditorDialog* editor = openDialog<PresetEditorDialog>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("New custom transform"));
    EXPECT_EQ(editor->confirmButton()->text(), QStringLiteral("Add"));
    EXPECT_FALSE(editor->confirmButton()->isEnabled());
    // Typed with the prefix the transform list shows. The preset is stored as "House style" and
    // listed as "Custom: House style", so the prefix has to be stripped on saving or it would
    // appear twice.
    QTest::keyClicks(editor->nameField(), QStringLiteral("Custom: House style"));
    EXPECT_FALSE(editor->confirmButton()->isEnabled()) << "the instruction is still blank";
    // The length is given because the data begins with a zero byte, where a plain C string would
    // already end. The zero byte also makes the file fail the check for text.
    m_pickedFile = writeFile(QStringLiteral("photo.bin"), QByteArray("\0\1\2", 3));
    editor->linkButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->linkErrorLabel()->isHidden(); }, 3000));
    EXPECT_TRUE(editor->linkErrorLabel()->text().contains(QStringLiteral("doesn't look like a text file")));
    m_pickedFile = guide;
    // The same button again after a refusal. Linking a proper text file must also hide the earlier
    // error.
    editor->linkButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->linkedFileRow()->isVisibleTo(editor); }, 3000));
    EXPECT_TRUE(editor->linkErrorLabel()->isHidden());
    EXPECT_EQ(editor->linkedFileName()->text(), QStringLiteral("guide.md"));
    // The row can appear before the file's size is known, so the wait is for the finished text:
    // the folder followed by the size.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor->linkedFileStatus()->text() == m_dir.path() + QStringLiteral(" · 2 KB"); }, 3000));
    ASSERT_TRUE(editor->useReferenceButton()->isVisibleTo(editor));
    // Fills the blank instruction with a standard sentence. With the name already typed, that is
    // what allows the preset to be confirmed below.
    editor->useReferenceButton()->click();
    EXPECT_EQ(editor->instructionField()->toPlainText(),
              QStringLiteral("Follow the instructions in the reference file."));
    editor->tierChoice()->button(int(ModelTier::advanced))->click();
    ASSERT_TRUE(editor->confirmButton()->isEnabled());
    editor->confirmButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_state->customPresets().value().size() == 1; }, 3000));

    // A copy and not a reference, because its id is compared after the list has changed.
    const CustomPreset preset = m_state->customPresets().value().first();
    EXPECT_EQ(preset.name, QStringLiteral("House style"));
    EXPECT_EQ(preset.referenceFile, guide);
    EXPECT_EQ(preset.tier, ModelTier::advanced);
    bool listed = false;
    // The preset must also reach the combined list, under its own id and with the prefix added to
    // its name.
    for (const TransformDefinition& transform : m_state->allTransforms().value())
        listed |= transform.id == preset.id && transform.name == QStringLiteral("Custom: House style");
    EXPECT_TRUE(listed) << "the palette's list has it at once";

    QTest::qWait(0);
    auto* chip = page.presets()->list()->findChild<ReferenceFileChip*>();
    ASSERT_NE(chip, nullptr);
    // The chip finds out the state of the file by itself and shows the size only once the answer
    // is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chip->status().has_value(); }, 3000));
    EXPECT_EQ(chip->text(), QStringLiteral("guide.md · 2 KB"));

    // Editing and removing the link keeps the id.
    auto* row = page.presets()->list()->findChild<QFrame*>(QStringLiteral("customPresetRow"));
    buttonNamed(row, QStringLiteral("Edit"))->click();
    editor = openDialog<PresetEditorDialog>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit custom transform"));
    EXPECT_EQ(editor->confirmButton()->text(), QStringLiteral("Save"));
    editor->removeLinkButton()->click();
    EXPECT_TRUE(editor->linkButton()->isVisibleTo(editor));
    editor->confirmButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_state->customPresets().value().first().referenceFile; }, 3000));
    // Transform hotkeys refer to a transform by its id. If an edit gave the preset a new one, a
    // hotkey assigned to it would turn into an "Unknown transform (removed)" row.
    EXPECT_EQ(m_state->customPresets().value().first().id, preset.id);

    QTest::qWait(0);
    // The row is looked up again, since the edit may have replaced the widgets and the earlier
    // pointer could be stale.
    row = page.presets()->list()->findChild<QFrame*>(QStringLiteral("customPresetRow"));
    buttonNamed(row, QStringLiteral("Delete"))->click();
    QDialog* confirm = openDialog<QDialog>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete custom transform?"));
    bool named = false;
    // The message has to name the preset about to be removed, by its stored name without the
    // prefix.
    for (QLabel* label : confirm->findChildren<QLabel*>())
        named |= label->text() == QStringLiteral("\"House style\" will be removed from your transform list.");
    EXPECT_TRUE(named);
    buttonNamed(confirm, QStringLiteral("Delete"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_state->customPresets().value().isEmpty(); }, 3000));
}

TEST_F(PreferencesViewsTest, LanguagesAreAddedFromThePickerAndRemovedByTheirChip) {
    // "xx" is not a known language. It gets no chip, so three stored codes give two chips, but the
    // code itself stays in the settings.
    m_state->appSettings().setTranslationLanguages({QStringLiteral("de"), QStringLiteral("xx"), QStringLiteral("ja")});
    TranslationLanguagesSetting setting(m_state->appSettings());
    setting.show();
    QStringList chips;
    for (QFrame* chip : setting.chips()->findChildren<QFrame*>(QStringLiteral("languageChip")))
        chips << chip->accessibleName();
    EXPECT_EQ(chips, (QStringList{QStringLiteral("German (Deutsch)"), QStringLiteral("Japanese (日本語)")}));

    setting.addButton()->click();
    LanguagePickerDialog* picker = openDialog<LanguagePickerDialog>();
    ASSERT_NE(picker, nullptr);
    // The search matches German, but languages already chosen are not offered again, so the list
    // is empty and says so.
    QTest::keyClicks(picker->searchField(), QStringLiteral("deu"));
    EXPECT_TRUE(picker->emptyLabel()->isVisibleTo(picker)) << "German is already chosen";
    picker->searchField()->clear();
    QTest::keyClicks(picker->searchField(), QStringLiteral("zh"));
    ASSERT_EQ(picker->list()->count(), 2);
    picker->list()->setCurrentRow(1);
    // Which click or key activates an item depends on the platform, so the signal is emitted
    // directly. Both Chinese entries have codes starting with "zh", and the check below relies on
    // no more than that.
    Q_EMIT picker->list()->itemActivated(picker->list()->item(1));
    // Three codes were stored at the start, so the fourth is the one just picked. It is appended
    // at the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_state->appSettings().value().translationLanguages.size() == 4; }, 3000));
    const QString added = m_state->appSettings().value().translationLanguages.last();
    EXPECT_TRUE(added.startsWith(QStringLiteral("zh")));
    EXPECT_EQ(store().getStringList(QStringLiteral("translation_languages"))->last(), added);

    QTest::qWait(0);
    auto* german = setting.chips()->findChildren<QFrame*>(QStringLiteral("languageChip")).first();
    buttonNamed(german, QStringLiteral("Remove German (Deutsch)"))->click();
    // Removing a chip takes out only its own code. "xx" survives although the page never showed
    // it, and the order of the rest is kept.
    EXPECT_EQ(m_state->appSettings().value().translationLanguages,
              (QStringList{QStringLiteral("xx"), QStringLiteral("ja"), added}));
}

TEST_F(PreferencesViewsTest, ThePageFollowsASectionChosenThroughAccessibility) {
    auto dialog = makeDialog();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dialog->sectionList());
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* hotkeys = nullptr;
    // The row is found by its accessible name, as a screen reader would find it, so the test does
    // not rely on the row number.
    for (int i = 0; i < list->childCount(); ++i) {
        if (list->child(i)->text(QAccessible::Name) == u"Hotkeys")
            hotkeys = list->child(i);
    }
    ASSERT_NE(hotkeys, nullptr);
    ASSERT_NE(hotkeys->actionInterface(), nullptr);
    // A screen reader's "Toggle" selects the row without making it current.
    hotkeys->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // Selection and current row are separate things in a list widget. A window that followed only
    // the current row would stay on General here.
    EXPECT_EQ(dialog->category(), QStringLiteral("hotkeys"));
    EXPECT_EQ(dialog->header()->text(), QStringLiteral("Hotkeys"));
    EXPECT_NE(qobject_cast<HotkeysSettingsView*>(dialog->page(QStringLiteral("hotkeys"))), nullptr);
}

TEST_F(PreferencesViewsTest, EveryReachableControlHasAnAccessibleName) {
    // The linked preset and the hotkey are there so that the Transforms and Hotkeys pages have
    // rows, with their edit and delete buttons and a file chip, to check. Empty lists would hide
    // those controls from the test.
    const QString guide = writeFile(QStringLiteral("guide.md"), "text");
    m_state->customPresets().add(QStringLiteral("Guide"), QStringLiteral("Use it"), guide, ModelTier::light);
    m_state->transformHotkeys().setFor({QStringLiteral("case.upper"),
                                        HotkeyChord::create(KeyboardKey::physical(0x00070018), QList<M>{M::control}),
                                        false});
    m_startup.supported = true;
    auto dialog = makeDialog();
    // Only the visible page is examined, so every section is selected in turn. The short wait lets
    // parts that arrive later, such as the launch at login switch, appear first.
    for (const PreferencesSection& section : sections()) {
        dialog->selectCategory(section.key);
        QTest::qWait(20);
        EXPECT_EQ(joined(unnamedControls(dialog.get())), "") << section.title.toStdString();
    }

    PaletteHotkeyDialog paletteDialog(HotkeyChord::defaultChord(), {});
    paletteDialog.show();
    EXPECT_EQ(joined(unnamedControls(&paletteDialog)), "");
    TransformHotkeyEditorDialog editor({m_state->allTransforms().value(), {}, std::nullopt}, std::nullopt, {});
    editor.show();
    EXPECT_EQ(joined(unnamedControls(&editor)), "");
    // Opened on the stored preset with its linked file, so the editor starts in its edit state and
    // not as an empty form.
    PresetEditorDialog presetEditor(m_state->customPresets().value().first(), m_picker);
    presetEditor.show();
    EXPECT_EQ(joined(unnamedControls(&presetEditor)), "");
    LanguagePickerDialog picker({});
    picker.show();
    EXPECT_EQ(joined(unnamedControls(&picker)), "");
}

TEST_F(PreferencesViewsTest, AClickOnTheWindowBehindClosesThePreferencesAndNothingElseReachesIt) {
    QWidget behind;
    behind.resize(900, 640);
    auto* field = new QLineEdit(&behind);
    field->setAccessibleName(QStringLiteral("behind"));
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    PreferencesDialog* opened = nullptr;
    bool finished = false;
    // The coroutine's lambda outlives the wait: its captures are read after resuming.
    const auto body = [&]() -> QCoro::Task<> {
        QCoro::Task<> showing = showPreferencesDialog(
            &behind, sections(), QStringLiteral("hotkeys"),
            [this](const QString& section, QWidget* parent) { return makePage(section, parent); },
            [&](PreferencesDialog* dialog) { opened = dialog; });
        co_await std::move(showing);
        finished = true;
    };
    // A QCoro task starts running at once and stops at its first real suspension. By the time
    // body() returns, the window has been created and the callback has set opened. The task object
    // is kept so that the coroutine can be resumed when the window closes.
    QCoro::Task<> task = body();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->category(), QStringLiteral("hotkeys"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
    // The keys are aimed at the field behind the window and must have no effect there. They must
    // not close the preferences either, which is what the check on finished shows.
    QTest::keyClicks(field, QStringLiteral("typed"));
    EXPECT_TRUE(field->text().isEmpty()) << "the window behind takes no keys while the preferences are open";
    EXPECT_FALSE(finished);
    // The click lands on the window behind. It closes the preferences, and finished becomes true
    // only when the awaited task has completed.
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 3000)) << "a click outside closes the window";
    QTest::keyClicks(field, QStringLiteral("ok"));
    EXPECT_EQ(field->text(), QStringLiteral("ok")) << "and gives the window its input back";
}

} // namespace
