// "Your commands" on the Transforms page and the command editor, offscreen on
// a real preference file with real programs: adding, editing and deleting
// through the widgets, the problem label, "Try it" with its streamed result,
// failure and Stop, the keyboard and accessible names, and screenshots.

#include "support/gui/widget_lookup.h"
#include "ui/ui_test_fixture.h"

#include "support/process_probe.h"

#include "state/user_commands_notifier.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_run.h"
#include "ui/preferences/preferences_dialog.h"
#include "ui/preferences/transform_settings_page.h"
#include "ui/preferences/user_command_editor_dialog.h"
#include "ui/preferences/user_commands_setting.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

// Works the command list and its editor through their widgets, while the state behind them and the
// programs they run are real. A test clicks and types, waits until the state or a label has caught
// up, then compares the stored command with what the row shows. Commands can also be put straight
// into the state with add(), before the page is made. The list replaces its rows when it changes,
// so rows() has to be called again after an edit; pointers from an earlier call may be gone.
QList<QFrame*> rows(UserCommandsSetting* setting) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old rows are deleted later
    return setting->list()->findChildren<QFrame*>(QStringLiteral("userCommandRow"));
}

// Asks the accessibility interface and not the widget's own property, so a name that comes from a
// button's text or a label's buddy counts too. A widget without an interface gives an empty name.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Controls a user can reach inside `root` that a screen reader would announce without a name.
QStringList unnamedControls(QWidget* root) {
    QStringList unnamed;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren() leaves out the widget it is called on, so the root is added by hand.
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        // isVisibleTo() also accepts a control that is scrolled out of sight, which the keyboard
        // can still reach. Hidden widgets and those that take no focus are left out.
        if (!widget->isVisibleTo(root->window()) || widget->focusPolicy() == Qt::NoFocus)
            continue;
        // Inner parts that Qt creates itself; the scroll area or spin box around them carries the
        // name.
        if (qobject_cast<QScrollBar*>(widget) || widget->objectName() == QStringLiteral("qt_scrollarea_viewport") ||
            widget->objectName() == QStringLiteral("qt_spinbox_lineedit"))
            continue;
        // A name made of spaces counts as missing. The class and object name go into the list so
        // that a failing test says which control it was.
        if (accessibleName(widget).trimmed().isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
    }
    return unnamed;
}

// Adds to the shared UI fixture the two services the editor needs, a page, a dialog on its own and
// a typing helper. The page and the dialog are built on the same state, so a change made in one
// can be checked there.
class UserCommandsViewsTest : public UiTestFixture {
protected:
    // A dialog opened from the page is not held by the test and may still be around, above all
    // after a failed ASSERT. It is deleted before the base class tears down, since its controller
    // works on the state.
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget))
                delete widget;
        UiTestFixture::TearDown();
    }

    // The executor runs real programs, but the folder picker is replaced: it answers with
    // m_pickedFolder as it stands when the picker runs. A test has to set that member before
    // clicking the button.
    UserCommandEditorServices services() {
        return {[this](const TransformDefinition& definition, const QString& text) {
                    return state().transformExecutor().execute(definition, text);
                },
                [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return m_pickedFolder; }};
    }

    // The size is fixed so that the layout does not depend on the platform's default, and the page
    // is handed out once its window is exposed.
    std::unique_ptr<TransformsSettingsView> makePage() {
        auto page = std::make_unique<TransformsSettingsView>(state().customPresets(), state().userCommands(),
                                                             state().appSettings(), nullptr, services());
        page->resize(620, 900);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return page;
    }

    // Goes past the widgets, for tests that need a command to begin with. For a shell command the
    // program holds the whole line and the arguments stay empty.
    UserCommand add(const QString& name, const QString& program, const QStringList& arguments, bool shell = false) {
        UserCommand command;
        command.name = name;
        command.program = program;
        command.arguments = arguments;
        command.runInShell = shell;
        const Result<UserCommand> added = state().userCommands().add(command);
        EXPECT_TRUE(added) << added.error().toStdString();
        return added.value();
    }

    // A dialog of its own, without the page.
    std::unique_ptr<UserCommandEditorDialog> makeDialog(std::optional<UserCommand> existing = std::nullopt) {
        auto dialog =
            std::make_unique<UserCommandEditorDialog>(state().userCommands(), std::move(existing), services());
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    // Clears the field with real key presses first, as keyClicks() inserts at the cursor and would
    // otherwise add to the old text. With key events the field reacts as it does to a user.
    static void type(QLineEdit* field, const QString& text) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    static bool waitForResult(UserCommandEditorDialog& dialog) {
        return QTest::qWaitFor(
            [&] {
                // The controller may be done before the widgets have followed, so all three signs
                // are needed: no run, the button back to its first label and a text in the result.
                // A run that prints nothing also gets there, because the field then reads "(no
                // output)".
                return !dialog.controller().isTrying() && dialog.tryButton()->text() == QStringLiteral("Try it") &&
                       !dialog.tryResult()->toPlainText().isEmpty();
            },
            10000);
    }

    std::optional<QString> m_pickedFolder;
};

TEST_F(UserCommandsViewsTest, ACommandIsAddedThroughTheDialogWithItsParsedArguments) {
    auto page = makePage();
    UserCommandsSetting* setting = page->commands();
    auto* empty = setting->list()->findChild<QLabel*>(QStringLiteral("noUserCommands"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No commands yet."));

    setting->addButton()->click();
    // A QPointer, because the dialog may be deleted once it closes; the check after the save
    // accepts a hidden dialog as well as a deleted one.
    QPointer<UserCommandEditorDialog> editor = openDialog<UserCommandEditorDialog>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("New command"));
    EXPECT_EQ(editor->confirmButton()->text(), QStringLiteral("Add"));
    EXPECT_EQ(editor->descriptionField()->placeholderText(), QStringLiteral("Shown in the palette"));
    EXPECT_EQ(editor->folderField()->placeholderText(), QStringLiteral("Home folder"));
    // The defaults of a new command: 10 seconds, adjustable between 1 and 600.
    EXPECT_EQ(editor->timeoutField()->value(), 10);
    EXPECT_EQ(editor->timeoutField()->minimum(), 1);
    EXPECT_EQ(editor->timeoutField()->maximum(), 600);
    EXPECT_EQ(editor->timeoutField()->suffix(), QStringLiteral(" s"));
    EXPECT_FALSE(editor->confirmButton()->isEnabled());
    // A blank line is not an error, so the hint takes no space until something is typed.
    EXPECT_TRUE(editor->commandHint()->isHidden());

    QTest::keyClicks(editor->nameField(), QStringLiteral("Items"));
    EXPECT_FALSE(editor->confirmButton()->isEnabled()) << "the command is still blank";
    // The closing quote is left out on purpose: the hint turns into an error while the user is
    // still typing.
    QTest::keyClicks(editor->commandField(), QStringLiteral("jq -r '.items[] | .name"));
    EXPECT_EQ(editor->commandHint()->text(), QStringLiteral("A quote is not closed."));
    EXPECT_EQ(textTone(editor->commandHint()), TextTone::error);
    // The button asks only for a name and a command that are not blank. The open quote is turned
    // down by the click, which can then explain itself in the problem label.
    ASSERT_TRUE(editor->confirmButton()->isEnabled());
    editor->confirmButton()->click();
    EXPECT_TRUE(editor->isVisible()) << "refused: the dialog stays";
    EXPECT_TRUE(editor->problemLabel()->isVisibleTo(editor));
    EXPECT_EQ(editor->problemLabel()->text(), QStringLiteral("A quote is not closed."));
    EXPECT_EQ(accessibleName(editor->problemLabel()), QStringLiteral("A quote is not closed."));
    EXPECT_EQ(textTone(editor->problemLabel()), TextTone::error);

    // The cursor is still at the end of the line, so this one character closes the quote and makes
    // the line valid.
    QTest::keyClicks(editor->commandField(), QStringLiteral("'"));
    EXPECT_TRUE(editor->problemLabel()->isHidden()) << "a change clears the problem";
    EXPECT_EQ(editor->commandHint()->text(),
              QStringLiteral("Runs jq with 2 arguments: -r, \u201C.items[] | .name\u201D"));
    EXPECT_EQ(textTone(editor->commandHint()), TextTone::secondary);
    QTest::keyClicks(editor->descriptionField(), QStringLiteral("Item names"));
    // Set before the click, since the picker reads it when it runs.
    m_pickedFolder = m_dir.path();
    editor->chooseFolderButton()->click();
    // The picker is a coroutine, so its answer may reach the field after click() has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->folderField()->text() == m_dir.path(); }, 3000));
    editor->timeoutField()->setValue(30);
    editor->confirmButton()->click();
    // First the stored command, then the closed dialog: the two are waited for separately, so a
    // failure tells which step is missing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().userCommands().value().size() == 1; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor || !editor->isVisible(); }, 3000));

    const UserCommand added = state().userCommands().value().first();
    EXPECT_EQ(added.id, QStringLiteral("command.items"));
    EXPECT_EQ(added.name, QStringLiteral("Items"));
    EXPECT_EQ(added.description, QStringLiteral("Item names"));
    EXPECT_EQ(added.program, QStringLiteral("jq"));
    EXPECT_EQ(added.arguments, (QStringList{QStringLiteral("-r"), QStringLiteral(".items[] | .name")}));
    EXPECT_FALSE(added.runInShell);
    EXPECT_EQ(added.workingDirectory, m_dir.path());
    EXPECT_EQ(added.timeoutSeconds, 30);

    const QList<QFrame*> shown = rows(setting);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->accessibleName(), QStringLiteral("Items"));
    auto* line = shown.first()->findChild<QLabel*>(QStringLiteral("userCommandLine"));
    ASSERT_NE(line, nullptr);
    // The row rebuilds the line from the parsed arguments and quotes the one that has spaces.
    EXPECT_EQ(line->text(), QStringLiteral("jq -r '.items[] | .name'"));
    EXPECT_EQ(line->font().family(), AppTheme::monospaceFont(12).family());
    // The tag belongs to shell commands; a command that runs directly must not have one.
    EXPECT_EQ(shown.first()->findChild<QLabel*>(QStringLiteral("userCommandShellTag")), nullptr);
    EXPECT_EQ(setting->list()->findChild<QLabel*>(QStringLiteral("noUserCommands")), nullptr)
        << "(rows() above let the old one go)";
}

TEST_F(UserCommandsViewsTest, ADuplicateNameIsRefusedAndEditingKeepsTheId) {
    const UserCommand upper =
        add(QStringLiteral("Upper"), QStringLiteral("tr"), {QStringLiteral("a-z"), QStringLiteral("A-Z")});
    // The last argument marks it as a shell command, so the row gets a tag and the line is stored
    // unsplit.
    const UserCommand counted = add(QStringLiteral("Count"), QStringLiteral("sort | uniq -c"), {}, true);
    auto page = makePage();
    const QList<QFrame*> shown = rows(page->commands());
    ASSERT_EQ(shown.size(), 2);
    auto* shellTag = shown.at(1)->findChild<QLabel*>(QStringLiteral("userCommandShellTag"));
    ASSERT_NE(shellTag, nullptr);
    EXPECT_EQ(shellTag->text(), QStringLiteral("shell"));
    // The tag is something to see, so the line's accessible name has to say in words that a shell
    // is involved.
    EXPECT_EQ(shown.at(1)->findChild<QLabel*>(QStringLiteral("userCommandLine"))->accessibleName(),
              QStringLiteral("Runs through /bin/sh -c: sort | uniq -c"));

    buttonNamed(shown.at(1), QStringLiteral("Edit"))->click();
    auto* editor = openDialog<UserCommandEditorDialog>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit command"));
    EXPECT_EQ(editor->confirmButton()->text(), QStringLiteral("Save"));
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Count"));
    EXPECT_EQ(editor->commandField()->text(), QStringLiteral("sort | uniq -c"));
    EXPECT_TRUE(editor->shellSwitch()->isChecked());
    EXPECT_TRUE(editor->shellExplanation()->text().startsWith(QStringLiteral("/bin/sh runs the line as a script")));

    // Differs from the other command in case alone, which is still a duplicate.
    type(editor->nameField(), QStringLiteral("upper"));
    editor->confirmButton()->click();
    EXPECT_EQ(editor->problemLabel()->text(), QStringLiteral("Another command is already called \"Upper\"."));
    EXPECT_TRUE(editor->isVisible());
    type(editor->nameField(), QStringLiteral("Count lines"));
    EXPECT_TRUE(editor->problemLabel()->isHidden());
    // Turns the shell off, so the line typed next is split into a program and its arguments.
    editor->shellSwitch()->click();
    EXPECT_EQ(editor->shellExplanation()->text(),
              QStringLiteral("No shell is involved: quotes group words, and $ ; | * reach the program as they are."));
    type(editor->commandField(), QStringLiteral("wc -l"));
    editor->confirmButton()->click();
    // Waits for the stored name and not for the dialog. The edited command keeps its place as the
    // second one, so an index is enough to find it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().userCommands().value().at(1).name == u"Count lines"; }, 3000));
    const UserCommand edited = state().userCommands().value().at(1);
    EXPECT_EQ(edited.id, counted.id);
    EXPECT_EQ(edited.program, QStringLiteral("wc"));
    EXPECT_EQ(edited.arguments, QStringList{QStringLiteral("-l")});
    EXPECT_FALSE(edited.runInShell);
    // Compares the whole first command, which shows that saving the second left its neighbour
    // alone.
    EXPECT_EQ(state().userCommands().value().first(), upper);
    EXPECT_EQ(rows(page->commands()).at(1)->accessibleName(), QStringLiteral("Count lines"));
}

TEST_F(UserCommandsViewsTest, DeletingAsksFirst) {
    add(QStringLiteral("Upper"), QStringLiteral("tr"), {QStringLiteral("a-z"), QStringLiteral("A-Z")});
    auto page = makePage();
    // Fetches the row anew each time, so the button that is clicked belongs to the list as it is
    // now and not to a row that was replaced.
    const auto askToDelete = [&]() -> QPointer<QDialog> {
        buttonNamed(rows(page->commands()).first(), QStringLiteral("Delete"))->click();
        return openDialog<QDialog>();
    };

    QPointer<QDialog> confirm = askToDelete();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete command?"));
    QStringList texts;
    // Searches all labels for the sentence with the command's name, so the test does not depend on
    // how the dialog arranges them.
    for (QLabel* label : confirm->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("\"Upper\" will be removed from your transform list.")))
        << texts.join(u'|').toStdString();
    buttonNamed(confirm, QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !confirm || !confirm->isVisible(); }, 3000));
    // Runs whatever is still queued after the dialog has closed. A deletion that wrongly followed
    // Cancel would get its chance here, before the count is taken.
    QTest::qWait(0);
    EXPECT_EQ(state().userCommands().value().size(), 1);

    confirm = askToDelete();
    ASSERT_NE(confirm, nullptr);
    buttonNamed(confirm, QStringLiteral("Delete"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().userCommands().value().isEmpty(); }, 3000));
    // Lets the page follow the change in the state before its rows are counted; the placeholder
    // then has to be back.
    QTest::qWait(0);
    EXPECT_TRUE(rows(page->commands()).isEmpty());
    EXPECT_NE(page->commands()->list()->findChild<QLabel*>(QStringLiteral("noUserCommands")), nullptr);
}

TEST_F(UserCommandsViewsTest, TryItShowsTheResultOrTheFailureInTheErrorColour) {
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->sampleField()->toPlainText(), QStringLiteral("Hello, world"));
    EXPECT_TRUE(dialog->tryResult()->isReadOnly());
    EXPECT_FALSE(dialog->tryButton()->isEnabled()) << "nothing to run yet";

    struct Case {
        QString line;
        bool shell;
        QStringList shows;
        TextTone tone;
    };
    // The cases run one after another in the same dialog, so text and tone have to be replaced
    // every time. The silent command follows the failing one, and an error colour left over from
    // it would show.
    const Case cases[] = {
        {QStringLiteral("tr a-z A-Z"), false, {QStringLiteral("HELLO, WORLD")}, TextTone::normal},
        {QStringLiteral("sh -c 'echo oops >&2; exit 3'"),
         false,
         {QStringLiteral("failed with exit status 3"), QStringLiteral("oops")},
         TextTone::error},
        {QStringLiteral("cat > /dev/null"), true, {QStringLiteral("(no output)")}, TextTone::secondary},
        {QStringLiteral("for i in 1 2 3; do echo line $i; done"),
         true,
         {QStringLiteral("line 1\nline 2\nline 3")},
         TextTone::normal},
    };
    for (const Case& c : cases) {
        // A click toggles the switch, so it is clicked only where the case wants the other
        // position.
        if (dialog->shellSwitch()->isChecked() != c.shell)
            dialog->shellSwitch()->click();
        type(dialog->commandField(), c.line);
        dialog->tryButton()->click();
        ASSERT_TRUE(waitForResult(*dialog)) << c.line.toStdString();
        // The output is searched for its parts and not compared whole, because the failure message
        // has more text around the exit status and the program's own "oops".
        const QString result = dialog->tryResult()->toPlainText();
        for (const QString& part : c.shows)
            EXPECT_TRUE(result.contains(part)) << c.line.toStdString() << ": " << result.toStdString();
        EXPECT_EQ(textTone(dialog->tryResult()), c.tone) << c.line.toStdString();
        // The name of the field stays "Result", so the text itself is passed on as the
        // description.
        EXPECT_EQ(dialog->tryResult()->accessibleDescription(), result) << "read out as well";
    }
    EXPECT_TRUE(state().userCommands().value().isEmpty()) << "trying saves nothing";
}

TEST_F(UserCommandsViewsTest, StopEndsARunningTryAndSoDoesClosing) {
    auto dialog = makeDialog();
    const QString pidFile = m_dir.filePath(QStringLiteral("pid"));
    dialog->shellSwitch()->click();
    // The shell writes its id to the file and is then replaced by sleep, so the id names the
    // process that has to end. Nothing is printed, which matters for the text shown after Stop.
    type(dialog->commandField(), QStringLiteral("echo $$ > '%1'; exec sleep 30").arg(pidFile));
    // One button both starts and stops, so this may only be called while nothing is running. The
    // old file is removed first, so that the id returned comes from the new run.
    const auto startSleeping = [&] {
        QFile::remove(pidFile);
        dialog->tryButton()->click();
        return process_probe::waitForPidFile(pidFile);
    };

    const qint64 first = startSleeping();
    ASSERT_GT(first, 0);
    EXPECT_EQ(dialog->tryButton()->text(), QStringLiteral("Stop"));
    EXPECT_EQ(dialog->tryButton()->accessibleName(), QStringLiteral("Stop"));
    // The same button now means Stop. Its label and the result change during the click, so they
    // are read without waiting.
    dialog->tryButton()->click();
    EXPECT_EQ(dialog->tryButton()->text(), QStringLiteral("Try it"));
    // The program printed nothing, so this note fills a result that would otherwise be empty.
    EXPECT_EQ(dialog->tryResult()->toPlainText(), QStringLiteral("(stopped)"));
    EXPECT_TRUE(process_probe::waitUntilGone({first}));

    const qint64 second = startSleeping();
    ASSERT_GT(second, 0);
    // No Stop this time: Escape closes the dialog while the program runs, although the test still
    // holds the dialog object. Hiding it must be enough to end the run.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible()) << "Esc cancels the dialog";
    EXPECT_TRUE(process_probe::waitUntilGone({second})) << "closing ends the try";
    EXPECT_TRUE(state().userCommands().value().isEmpty());
}

TEST_F(UserCommandsViewsTest, TheKeyboardMovesInReadingOrderAndEnterNeverSaves) {
    auto dialog = makeDialog();
    // Widgets take the keyboard focus only in the active window, so without this the focus checks
    // below would fail.
    QApplication::setActiveWindow(dialog.get());
    dialog->nameField()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->nameField()->hasFocus(); }, 3000));
    QTest::keyClicks(dialog->nameField(), QStringLiteral("Upper"));
    // In a dialog Enter usually presses the default button. Here it has to move to the next field
    // instead.
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    EXPECT_TRUE(dialog->descriptionField()->hasFocus()) << "Enter moves on";
    QTest::keyClick(dialog->descriptionField(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->commandField()->hasFocus());
    // Name and command are both filled in now, so the confirm button is enabled and Enter could
    // really save. That is what gives the next two checks their meaning.
    QTest::keyClicks(dialog->commandField(), QStringLiteral("tr a-z"));
    QTest::keyClick(dialog->commandField(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "a half-typed command is not saved";
    EXPECT_TRUE(state().userCommands().value().isEmpty());

    // The order a user reads the dialog in. The try and confirm buttons are part of it because the
    // text typed above enabled them; Tab passes over a disabled button.
    const QList<QWidget*> expected{dialog->shellSwitch(),  dialog->folderField(),  dialog->chooseFolderButton(),
                                   dialog->timeoutField(), dialog->sampleField(),  dialog->tryButton(),
                                   dialog->tryResult(),    dialog->cancelButton(), dialog->confirmButton()};
    dialog->commandField()->setFocus();
    for (QWidget* next : expected) {
        // The key goes to whatever has the focus and not to the expected widget, so this is one
        // continuous walk. It also needs the sample field to pass Tab on instead of inserting it
        // into the text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // The spin box hands its focus to its line edit.
        const bool arrived = focused == next || (focused && focused->parentWidget() == next);
        EXPECT_TRUE(arrived) << next->objectName().toStdString() << " expected, "
                             << (focused ? focused->objectName().toStdString() : std::string("nothing"))
                             << " has the focus";
    }
}

TEST_F(UserCommandsViewsTest, EveryControlHasAnAccessibleNameAndLabelsNameTheirFields) {
    // One direct and one shell command, so that both kinds of row are searched for unnamed
    // controls.
    add(QStringLiteral("Upper"), QStringLiteral("tr"), {QStringLiteral("a-z"), QStringLiteral("A-Z")});
    add(QStringLiteral("Count"), QStringLiteral("sort | uniq -c"), {}, true);
    auto page = makePage();
    // The names are joined and compared with an empty text, so a failure prints the controls at
    // fault.
    EXPECT_EQ(unnamedControls(page.get()).join(u';').toStdString(), "");

    // An existing command is opened, so the fields are filled and the hint has something to say,
    // as the last check needs.
    auto dialog = makeDialog(state().userCommands().value().first());
    EXPECT_EQ(unnamedControls(dialog.get()).join(u';').toStdString(), "");
    const QList<std::pair<QWidget*, QString>> named{
        {dialog->nameField(), QStringLiteral("Name")},
        {dialog->descriptionField(), QStringLiteral("Description")},
        {dialog->commandField(), QStringLiteral("Command")},
        {dialog->shellSwitch(), QStringLiteral("Run through /bin/sh -c")},
        {dialog->folderField(), QStringLiteral("Working folder")},
        {dialog->chooseFolderButton(), QStringLiteral("Choose…")},
        {dialog->timeoutField(), QStringLiteral("Time-out")},
        {dialog->sampleField(), QStringLiteral("Sample text")},
        {dialog->tryButton(), QStringLiteral("Try it")},
        {dialog->tryResult(), QStringLiteral("Result")},
    };
    for (const auto& [widget, name] : named)
        EXPECT_EQ(accessibleName(widget), name) << widget->objectName().toStdString();
    // The object names of the widgets that some label points to. A buddy ties the visible label to
    // its field, which an accessible name set by hand would not prove.
    QStringList buddied;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->buddy())
            buddied << label->buddy()->objectName();
    // Every field has a label that names it (the buttons name themselves).
    for (const auto& [widget, name] : named) {
        if (!qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_TRUE(buddied.contains(widget->objectName())) << widget->objectName().toStdString();
        }
    }
    // The hint is a label that changes while typing; its accessible name has to follow the text
    // shown.
    EXPECT_EQ(dialog->commandHint()->accessibleName(), QStringLiteral("Runs tr with 2 arguments: a-z, A-Z"));
}

// The Transforms page in the preferences window and the editor scrolled to
// its top and to "Try it", in both themes.
TEST_F(UserCommandsViewsTest, Screenshots) {
    add(QStringLiteral("Pretty JSON"), QStringLiteral("jq"), {QStringLiteral(".")});
    add(QStringLiteral("Count words"), QStringLiteral("tr -s ' ' '\\n' | sort | uniq -c | sort -rn"), {}, true);
    // A window with just this one page. The page is created by the callback and given the parent
    // it is handed, so Qt's parent and child rule deletes it, not the test.
    PreferencesDialog preferences({{QStringLiteral("transforms"), QStringLiteral("Transforms"), AppIcon::bolt}},
                                  QStringLiteral("transforms"), [this](const QString&, QWidget* parent) {
                                      return new TransformsSettingsView(state().customPresets(), state().userCommands(),
                                                                        state().appSettings(), nullptr, services(),
                                                                        parent);
                                  });
    preferences.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preferences));
    screenshot(preferences, QStringLiteral("transforms_commands_light"));

    auto dialog = makeDialog(state().userCommands().value().first());
    // The editor is taller than its view, so the scroll bar is needed to bring both ends into a
    // picture.
    QScrollBar* scroll = dialog->findChild<QScrollArea*>()->verticalScrollBar();
    // Takes two pictures for a name, one at the top of the editor and one at the bottom, where
    // "Try it" is. "dark" gives command_editor_dark and command_editor_try_dark.
    const auto shoot = [&](const QString& name) {
        scroll->setValue(0);
        screenshot(*dialog, QStringLiteral("command_editor_%1").arg(name));
        scroll->setValue(scroll->maximum());
        screenshot(*dialog, QStringLiteral("command_editor_try_%1").arg(name));
    };
    type(dialog->commandField(), QStringLiteral("sh -c 'echo oops >&2; exit 3'"));
    dialog->tryButton()->click();
    ASSERT_TRUE(waitForResult(*dialog));
    // The dialog edits "Pretty JSON", so this name belongs to the other command and the save is
    // refused. The picture then holds both a failed try and a problem label.
    type(dialog->nameField(), QStringLiteral("count words"));
    dialog->confirmButton()->click();
    ASSERT_TRUE(dialog->problemLabel()->isVisibleTo(dialog.get()));
    shoot(QStringLiteral("failure_light"));

    // Both windows stay open while the theme changes, so the dark pictures also show whether
    // existing widgets take on the new colours.
    useTheme(ThemeMode::dark);
    screenshot(preferences, QStringLiteral("transforms_commands_dark"));
    // The shell is needed for the pipe typed next; the command being edited runs without one.
    dialog->shellSwitch()->click();
    type(dialog->commandField(), QStringLiteral("tr a-z A-Z | rev"));
    // A free name, and a change that clears the problem label before the dark pictures are taken.
    type(dialog->nameField(), QStringLiteral("Shout backwards"));
    dialog->tryButton()->click();
    ASSERT_TRUE(waitForResult(*dialog));
    // The sample "Hello, world" becomes "HELLO, WORLD" in tr, and rev turns it around. Seeing both
    // effects shows that the pipe really ran.
    EXPECT_EQ(dialog->tryResult()->toPlainText(), QStringLiteral("DLROW ,OLLEH"));
    shoot(QStringLiteral("dark"));
}

} // namespace
