/*
 * Builds a form dialog for a user command and ties its widgets to a controller that holds the data
 * and the rules. Edits go from the widgets to the controller's setters; its changed signal makes
 * sync() redraw the hint, problem and buttons, and tryChanged makes syncTry() redraw the try-out
 * part. Streamed output is gathered for a short time before showTryText() draws it. Confirming
 * saves through the controller and closes only on success. A free function opens the dialog as
 * application modal and reports whether it was accepted.
 */
#include "ui/preferences/user_command_editor_dialog.h"

#include "ui/dialogs/dialog_end.h"

#include "ui/preferences/preferences_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Output is shown at most this often while it streams.
constexpr int kTryRepaintMs = 16;

// The buddy ties the label to its field for mnemonics and assistive technology. It has to exist
// already, which is why each field is made before its label.
QLabel* fieldLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("fieldLabel", true);
    label->setBuddy(buddy);
    return label;
}

QLineEdit* outlinedField(const QString& objectName, const QString& accessibleName, const QString& placeholder,
                         QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setProperty("outlined", true);
    field->setAccessibleName(accessibleName);
    field->setPlaceholderText(placeholder);
    return field;
}

QPushButton* outlinedTextButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("outlined", true);
    button->setAccessibleName(text);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press this
    // one instead of the confirm button.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// getExistingDirectory blocks until the user is done and gives an empty string on cancel, so this
// coroutine awaits nothing and turns the empty string into none.
QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent) {
    const QString path = QFileDialog::getExistingDirectory(
        parent, QApplication::translate("UserCommandEditorDialog", "Choose the working folder"));
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

UserCommandEditorDialog::UserCommandEditorDialog(UserCommandsNotifier& commands, std::optional<UserCommand> existing,
                                                 UserCommandEditorServices services, QWidget* parent)
    : QDialog(parent),
      m_controller(new UserCommandEditorController(commands, existing, std::move(services.startRun), this)),
      m_pickFolder(std::move(services.pickFolder)) {
    // existing was copied into the controller above, not moved, so it can still be read here.
    const bool editing = existing.has_value();
    const QString title = editing ? tr("Edit command") : tr("New command");
    setObjectName(QStringLiteral("userCommandEditorDialog"));
    setWindowTitle(title);
    setAccessibleName(title);

    auto* heading = new QLabel(title, this);
    heading->setFont(AppTheme::font(TextStyle::titleMedium));

    // Fields are made as children of content so that they scroll; the heading, problem text and
    // buttons belong to the dialog and stay in view.
    const preferences_ui::ScrolledForm scrolled = preferences_ui::scrolledForm(this, title, kContentWidth);
    QScrollArea* scroll = scrolled.scroll;
    QWidget* content = scrolled.content;

    m_name = outlinedField(QStringLiteral("userCommandName"), tr("Name"), tr("e.g. Pretty JSON"), content);
    m_name->setText(m_controller->name());
    QLabel* nameLabel = fieldLabel(tr("Name"), m_name, content);

    m_description =
        outlinedField(QStringLiteral("userCommandDescription"), tr("Description"), tr("Shown in the palette"), content);
    m_description->setText(m_controller->description());
    QLabel* descriptionLabel = fieldLabel(tr("Description (optional)"), m_description, content);

    m_command =
        outlinedField(QStringLiteral("userCommandLine"), tr("Command"), QStringLiteral("jq '.items[]'"), content);
    m_command->setFont(AppTheme::monospaceFont(13));
    m_command->setText(m_controller->commandLine());
    QLabel* commandLabel = fieldLabel(tr("Command"), m_command, content);
    m_hint = new QLabel(content);
    m_hint->setObjectName(QStringLiteral("userCommandHint"));
    m_hint->setWordWrap(true);
    // The hint repeats typed text, and plain format keeps angle brackets in a command from being
    // read as markup.
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(AppTheme::font(TextStyle::bodySmall));

    m_shell = new QCheckBox(tr("Run through /bin/sh -c"), content);
    m_shell->setObjectName(QStringLiteral("userCommandShell"));
    m_shell->setAccessibleName(m_shell->text());
    m_shell->setChecked(m_controller->runInShell());
    m_shellExplanation = preferences_ui::subduedText(QString(), content);
    m_shellExplanation->setTextFormat(Qt::PlainText);

    m_folder = outlinedField(QStringLiteral("userCommandFolder"), tr("Working folder"), tr("Home folder"), content);
    m_folder->setText(m_controller->workingFolder());
    QLabel* folderLabel = fieldLabel(tr("Working folder"), m_folder, content);
    m_chooseFolder = outlinedTextButton(tr("Choose…"), content);
    m_chooseFolder->setObjectName(QStringLiteral("chooseUserCommandFolder"));
    m_chooseFolder->setAccessibleDescription(tr("Choose the working folder"));
    auto* folderRow = new QHBoxLayout();
    folderRow->setSpacing(8);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_chooseFolder);

    m_timeout = new QSpinBox(content);
    m_timeout->setObjectName(QStringLiteral("userCommandTimeout"));
    m_timeout->setAccessibleName(tr("Time-out"));
    m_timeout->setProperty("outlined", true);
    // A number field: typed, or stepped with the arrow keys and the wheel.
    m_timeout->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The range comes before the value because a spin box clamps to its current range, and the
    // default top is 99: a larger stored value would be cut to 99.
    m_timeout->setRange(1, UserCommand::kMaxTimeoutSeconds);
    m_timeout->setSuffix(tr(" s"));
    m_timeout->setValue(m_controller->timeoutSeconds());
    m_timeout->setMinimumWidth(96);
    QLabel* timeoutLabel = fieldLabel(tr("Time-out"), m_timeout, content);
    QLabel* timeoutNote =
        preferences_ui::subduedText(tr("A command still running after this long is stopped."), content);
    m_timeout->setAccessibleDescription(timeoutNote->text());
    auto* timeoutRow = new QHBoxLayout();
    timeoutRow->setSpacing(12);
    timeoutRow->addWidget(m_timeout);
    timeoutRow->addWidget(timeoutNote, 1);

    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 4, 0);
    form->setSpacing(6);
    form->addWidget(nameLabel);
    form->addWidget(m_name);
    form->addSpacing(8);
    form->addWidget(descriptionLabel);
    form->addWidget(m_description);
    form->addSpacing(8);
    form->addWidget(commandLabel);
    form->addWidget(m_command);
    form->addWidget(m_hint);
    form->addSpacing(4);
    form->addWidget(m_shell);
    form->addWidget(m_shellExplanation);
    form->addSpacing(8);
    form->addWidget(folderLabel);
    form->addLayout(folderRow);
    form->addSpacing(8);
    form->addWidget(timeoutLabel);
    form->addLayout(timeoutRow);
    form->addSpacing(12);
    form->addWidget(preferences_ui::divider(content));
    form->addSpacing(8);
    // Creates m_sample, m_try and m_result, which the tab order and the first syncTry() below
    // need.
    buildTrySection(content, form);
    form->addStretch(1);

    m_problem = preferences_ui::errorText(this);
    m_problem->setObjectName(QStringLiteral("userCommandProblem"));
    const preferences_ui::ConfirmButtons confirmRow =
        preferences_ui::confirmButtons(this, editing ? tr("Save") : tr("Add"), QStringLiteral("userCommandConfirm"));
    m_cancel = confirmRow.cancel;
    m_confirm = confirmRow.confirm;
    QHBoxLayout* buttons = confirmRow.row;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_problem);
    layout->addLayout(buttons);
    resize(kContentWidth + 64, 760);

    // Reading order; Enter in a one-line field moves on instead of saving a half-typed command.
    const QList<QWidget*> order{m_name,    m_description, m_command, m_shell,  m_folder, m_chooseFolder,
                                m_timeout, m_sample,      m_try,     m_result, m_cancel, m_confirm};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    for (QLineEdit* field : {m_name, m_description, m_command, m_folder})
        connect(field, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });

    // The fields were filled before these connections, so loading a command does not call the
    // setters. textEdited fires for the user's edits only, not for setText.
    connect(m_name, &QLineEdit::textEdited, m_controller, &UserCommandEditorController::setName);
    connect(m_description, &QLineEdit::textEdited, m_controller, &UserCommandEditorController::setDescription);
    connect(m_command, &QLineEdit::textEdited, m_controller, &UserCommandEditorController::setCommandLine);
    connect(m_shell, &QCheckBox::toggled, m_controller, &UserCommandEditorController::setRunInShell);
    // textChanged rather than textEdited, because chooseFolder() fills this field with setText and
    // the controller must hear of that too.
    connect(m_folder, &QLineEdit::textChanged, m_controller, &UserCommandEditorController::setWorkingFolder);
    connect(m_timeout, &QSpinBox::valueChanged, m_controller, &UserCommandEditorController::setTimeoutSeconds);
    connect(m_chooseFolder, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(m_controller, &UserCommandEditorController::changed, this, &UserCommandEditorDialog::sync);
    connect(m_controller, &UserCommandEditorController::tryChanged, this, &UserCommandEditorDialog::syncTry);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // When save() refuses, it emits changed(), so sync() shows the reason and the dialog stays
    // open.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_controller->canSave() && m_controller->save())
            accept();
    });
    // Both use widgets made anywhere above, the buttons included, so they run last. They give the
    // hint, explanation, button states and result their first content.
    sync();
    syncTry();
    // Runs once control is back in the event loop, after the constructor has returned; with m_name
    // as context the call is dropped if the field is gone.
    QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(); });
}

void UserCommandEditorDialog::buildTrySection(QWidget* content, QVBoxLayout* form) {
    auto* heading = new QLabel(tr("Try it"), content);
    heading->setProperty("settingTitle", true);
    QLabel* note = preferences_ui::subduedText(
        tr("Runs the command as it is entered, with the sample as its standard input. Nothing is saved."), content);

    m_sample = new QPlainTextEdit(content);
    m_sample->setObjectName(QStringLiteral("userCommandSample"));
    m_sample->setProperty("outlined", true);
    m_sample->setAccessibleName(tr("Sample text"));
    m_sample->setTabChangesFocus(true);
    m_sample->setPlainText(tr("Hello, world"));
    const int sampleLine = QFontMetrics(m_sample->font()).lineSpacing();
    m_sample->setFixedHeight(2 * sampleLine + 16);
    QLabel* sampleLabel = fieldLabel(tr("Sample text"), m_sample, content);

    m_try = outlinedTextButton(tr("Try it"), content);
    m_try->setObjectName(QStringLiteral("tryUserCommand"));

    m_result = new QPlainTextEdit(content);
    m_result->setObjectName(QStringLiteral("userCommandTryResult"));
    m_result->setProperty("outlined", true);
    m_result->setReadOnly(true);
    m_result->setTabChangesFocus(true);
    m_result->setFocusPolicy(Qt::TabFocus); // reachable, so its text can be read and copied
    // setReadOnly sets interaction flags of its own, so these have to come after it.
    m_result->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_result->setAccessibleName(tr("Result"));
    m_result->setFont(AppTheme::monospaceFont(13));
    m_result->setPlaceholderText(tr("The result appears here."));
    // Measured after setFont, since the height must follow the monospace font: five lines at a
    // spacing of 18 plus 16 give 106.
    const int resultLine = QFontMetrics(m_result->font()).lineSpacing();
    m_result->setFixedHeight(5 * resultLine + 16);
    QLabel* resultLabel = fieldLabel(tr("Result"), m_result, content);

    auto* tryRow = new QHBoxLayout();
    tryRow->addWidget(m_try);
    tryRow->addStretch(1);

    form->addWidget(heading);
    form->addWidget(note);
    form->addSpacing(4);
    form->addWidget(sampleLabel);
    form->addWidget(m_sample);
    form->addLayout(tryRow);
    form->addWidget(resultLabel);
    form->addWidget(m_result);

    connect(m_try, &QPushButton::clicked, this, [this] {
        if (m_controller->isTrying())
            m_controller->stopTry();
        else
            m_controller->startTry(m_sample->toPlainText());
    });
}

QCoro::Task<> UserCommandEditorDialog::chooseFolder() {
    // The dialog can be deleted while the folder picker is open, so after the wait it is reached
    // only through self.
    QPointer<UserCommandEditorDialog> self(this);
    // The local copy lives as long as this coroutine, so the callable does not vanish with the
    // dialog while it is awaited.
    const FolderPicker picker = m_pickFolder;
    if (!picker)
        co_return;
    QCoro::Task<std::optional<QString>> picking = picker(this);
    const std::optional<QString> folder = co_await std::move(picking);
    if (!self || !folder)
        co_return;
    self->m_folder->setText(*folder);
}

// accept() and reject() both end in done(), so a running try is stopped whether the dialog is
// confirmed or cancelled. It comes before the base call, so the result is redrawn while the dialog
// is still open.
void UserCommandEditorDialog::done(int result) {
    m_controller->stopTry();
    QDialog::done(result);
}

void UserCommandEditorDialog::sync() {
    const UserCommandEditorController& c = *m_controller;
    const QString hint = c.hint();
    m_hint->setText(hint);
    m_hint->setAccessibleName(hint);
    m_hint->setVisible(!hint.isEmpty());
    setTextTone(m_hint, c.hintIsError() ? TextTone::error : TextTone::secondary);
    m_command->setAccessibleDescription(hint);
    m_shellExplanation->setText(c.shellExplanation());
    m_shellExplanation->setAccessibleName(c.shellExplanation());
    m_shell->setAccessibleDescription(c.shellExplanation());
    preferences_ui::setErrorText(m_problem, c.shownProblem().value_or(QString()));
    m_confirm->setEnabled(c.canSave());
    // Trying needs a command line but no name, unlike confirming. The button stays enabled while a
    // try runs, even if the line is cleared, because it is then the Stop button.
    m_try->setEnabled(c.isTrying() || !c.commandLine().trimmed().isEmpty());
}

void UserCommandEditorDialog::syncTry() {
    const bool running = m_controller->isTrying();
    m_try->setText(running ? tr("Stop") : tr("Try it"));
    m_try->setAccessibleName(m_try->text());
    m_try->setEnabled(running || !m_controller->commandLine().trimmed().isEmpty());
    // Streamed pieces are shown once per frame; the end of a run at once.
    if (running && !m_controller->tryOutput().isEmpty()) {
        // One timer at a time: output arriving within the 16 ms only updates the controller, and
        // the timer then shows the latest text. With output at 0, 5 and 12 ms there is one redraw,
        // at about 16 ms.
        if (!m_tryTextPending) {
            m_tryTextPending = true;
            QTimer::singleShot(kTryRepaintMs, this, [this] {
                m_tryTextPending = false;
                showTryText();
            });
        }
        return;
    }
    // Reached for a new run with no output yet, which clears the old result, and for an ended run.
    // A timer still pending then only shows the current state again.
    showTryText();
}

// Draws the state as it is now, not as it was when the signal came, so calling it late or twice
// does no harm.
void UserCommandEditorDialog::showTryText() {
    using TryState = UserCommandEditorController::TryState;
    const UserCommandEditorController& c = *m_controller;
    QString text = c.tryOutput();
    TextTone tone = TextTone::normal;
    m_result->setPlaceholderText(c.isTrying() ? tr("Running…") : tr("The result appears here."));
    switch (c.tryState()) {
    case TryState::idle:
    case TryState::running:
        break;
    case TryState::finished:
        if (text.isEmpty()) {
            text = tr("(no output)");
            tone = TextTone::secondary;
        }
        break;
    case TryState::failed:
        text = c.tryFailure();
        tone = TextTone::error;
        break;
    case TryState::stopped:
        if (text.isEmpty()) {
            text = tr("(stopped)");
            tone = TextTone::secondary;
        }
        break;
    }
    const QString shown = m_result->toPlainText();
    if (text != shown) {
        // A streaming result grows at its end: only the new tail is added.
        if (!shown.isEmpty() && text.startsWith(shown) && textTone(m_result) == tone) {
            // A separate cursor leaves the widget's own one alone, while setPlainText would lose
            // the reader's selection and scroll position. Going from ab to abc, only c is
            // inserted.
            QTextCursor cursor(m_result->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(text.mid(shown.size()));
        } else {
            m_result->setPlainText(text);
        }
    }
    // Set after the comparison above, which needs the tone of the text still on show: a failure
    // message that starts like the output is not appended to it.
    setTextTone(m_result, tone);
    m_result->setAccessibleDescription(text.left(500));
}

// Not a coroutine itself: it returns the task from runDialog, so existing and services are moved
// into the dialog, and commands, kept as a reference, must outlive it.
QCoro::Task<bool> showUserCommandEditorDialog(QWidget* parent, UserCommandsNotifier& commands,
                                              std::optional<UserCommand> existing, UserCommandEditorServices services) {
    auto* dialog = new UserCommandEditorDialog(commands, std::move(existing), std::move(services), parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    // The dialog is accepted only after a successful save(), so true means the command has been
    // stored.
    return runDialog(dialog, DialogShow::open,
                     [](UserCommandEditorDialog&, int code) { return code == QDialog::Accepted; });
}
