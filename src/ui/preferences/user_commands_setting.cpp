/*
 * Shows the user's commands as rows that are thrown away and built anew each time the notifier
 * reports a change. The buttons start coroutines that open the editor or ask about deletion; none
 * of these touches the rows, which follow the notifier's signal alone. One flag shared by the
 * three coroutines keeps a second dialog from opening while one is up. A row's buttons carry just
 * the command's id, and the command is looked up again on a click.
 */
#include "ui/preferences/user_commands_setting.h"

#include "state/user_commands_notifier.h"
#include "ui/preferences/deletion_confirmation.h"
#include "ui/preferences/preferences_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The command line is cut to one line of about this width; the tooltip has all of it.
constexpr int kCommandLineWidth = 400;

// Returns a copy rather than a pointer into the list, so the result stays usable when the list
// changes later. The first match wins.
std::optional<UserCommand> commandWithId(const QList<UserCommand>& commands, const QString& id) {
    for (const UserCommand& command : commands)
        if (command.id == id)
            return command;
    return std::nullopt;
}

} // namespace

UserCommandsSetting::UserCommandsSetting(UserCommandsNotifier& commands, UserCommandEditorServices services,
                                         QWidget* parent)
    : QWidget(parent), m_commands(commands), m_services(std::move(services)) {
    setObjectName(QStringLiteral("userCommandsSetting"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(preferences_ui::subduedText(
        tr("Run a program of your own on the selected text: the text goes to its standard input and what it prints "
           "is the result. Commands appear in the palette under Your Commands."),
        this));
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("userCommandList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(6);
    layout->addWidget(m_list);
    m_add = preferences_ui::outlinedButton(AppIcon::plus, tr("Add command"), this);
    m_add->setObjectName(QStringLiteral("addUserCommand"));
    layout->addWidget(m_add, 0, Qt::AlignLeft);

    connect(m_add, &QPushButton::clicked, this, [this] { addCommand(); });
    // Connecting does not replay the current state, so the constructor calls rebuild() itself to
    // fill the list the first time.
    connect(&m_commands, &StateNotifierBase::changed, this, &UserCommandsSetting::rebuild);
    rebuild();
}

void UserCommandsSetting::rebuild() {
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        // Deleting later keeps the row alive until control is back in the event loop, so a handler
        // of one of its buttons that is still running does not lose its sender.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget; both have to go.
        delete item;
    }
    const QList<UserCommand>& commands = m_commands.value();
    if (commands.isEmpty()) {
        auto* empty = preferences_ui::subduedText(tr("No commands yet."), m_list);
        empty->setObjectName(QStringLiteral("noUserCommands"));
        m_listLayout->addWidget(empty);
        return;
    }
    for (const UserCommand& command : commands)
        m_listLayout->addWidget(makeRow(command));
}

QWidget* UserCommandsSetting::makeRow(const UserCommand& command) {
    auto* row = new QFrame(m_list);
    row->setObjectName(QStringLiteral("userCommandRow"));
    row->setProperty("itemRow", true);
    row->setAccessibleName(command.name);
    auto* title = new QLabel(command.name, row);
    title->setProperty("settingTitle", true);
    // A name such as "<b>x</b>" is shown as typed, not read as markup.
    title->setTextFormat(Qt::PlainText);

    const QString line = command.commandLine();
    auto* lineLabel = new QLabel(row);
    lineLabel->setObjectName(QStringLiteral("userCommandLine"));
    setTextTone(lineLabel, TextTone::secondary);
    lineLabel->setFont(AppTheme::monospaceFont(12));
    lineLabel->setTextFormat(Qt::PlainText);
    // A plain-text label would break at each newline, so they become spaces: "sort" and "uniq" on
    // two lines show as "sort uniq". The tooltip below keeps the line breaks.
    const QString flat = QString(line).replace(u'\n', u' ');
    // The cut is measured in the label's own font, so setFont() has to come first. A line that
    // fits in the width stays whole.
    lineLabel->setText(QFontMetrics(lineLabel->font()).elidedText(flat, Qt::ElideRight, kCommandLineWidth));
    lineLabel->setToolTip(line);
    // As tall as the "shell" tag, so rows with and without it line up.
    lineLabel->setMinimumHeight(QFontMetrics(AppTheme::font(TextStyle::labelSmall)).height() + 2);
    auto* commandRow = new QHBoxLayout();
    commandRow->setSpacing(6);
    if (command.runInShell) {
        // Marks a line that /bin/sh reads as a script, not a program and its arguments.
        auto* shell = new QLabel(tr("shell"), row);
        shell->setObjectName(QStringLiteral("userCommandShellTag"));
        shell->setProperty("tag", true);
        shell->setFont(AppTheme::font(TextStyle::labelSmall));
        shell->setToolTip(tr("Runs through /bin/sh -c"));
        commandRow->addWidget(shell, 0, Qt::AlignVCenter);
        lineLabel->setAccessibleName(tr("Runs through /bin/sh -c: %1").arg(line.left(200)));
    } else {
        // Screen readers get at most the first 200 characters, taken from the full line and not
        // from the shortened text.
        lineLabel->setAccessibleName(line.left(200));
    }
    commandRow->addWidget(lineLabel, 1);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addLayout(commandRow);
    if (!command.description.isEmpty()) {
        auto* description = preferences_ui::subduedText(command.description, row);
        description->setTextFormat(Qt::PlainText);
        texts->addWidget(description);
    }
    QToolButton* edit = preferences_ui::iconButton(AppIcon::edit, tr("Edit"), row);
    QToolButton* remove = preferences_ui::iconButton(AppIcon::trash, tr("Delete"), row);
    // The lambdas outlive this call, while `command` is a reference into the notifier's list, so
    // they keep their own copy of the id.
    const QString id = command.id;
    connect(edit, &QToolButton::clicked, this, [this, id] { editCommand(id); });
    connect(remove, &QToolButton::clicked, this, [this, id] { confirmDelete(id); });
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(6);
    layout->addLayout(texts, 1);
    layout->addWidget(edit, 0, Qt::AlignTop);
    layout->addWidget(remove, 0, Qt::AlignTop);
    return row;
}

// Opens the editor with no existing command. The result is not used, since a saved command reaches
// the list through the notifier.
QCoro::Task<> UserCommandsSetting::addCommand() {
    if (m_dialogOpen)
        co_return;
    // The widget may be destroyed while the coroutine waits. The pointer then turns null, and
    // after the wait members are reached only through it.
    QPointer<UserCommandsSetting> self(this);
    m_dialogOpen = true;
    // Arguments are made before the co_await, in a statement of their own:
    // GCC 12 may destroy temporaries of a co_await expression twice.
    QCoro::Task<bool> editing = showUserCommandEditorDialog(this, m_commands, std::nullopt, m_services);
    co_await std::move(editing);
    if (self)
        self->m_dialogOpen = false;
}

// The id is taken by value so that it lives in the coroutine's frame; a reference into the
// button's lambda would dangle once the row is rebuilt.
QCoro::Task<> UserCommandsSetting::editCommand(QString id) {
    if (m_dialogOpen)
        co_return;
    // Looked up before the flag is set, so a click for a command that is already gone returns
    // without blocking later dialogs.
    std::optional<UserCommand> existing = commandWithId(m_commands.value(), id);
    if (!existing)
        co_return;
    QPointer<UserCommandsSetting> self(this);
    m_dialogOpen = true;
    QCoro::Task<bool> editing = showUserCommandEditorDialog(this, m_commands, std::move(existing), m_services);
    co_await std::move(editing);
    if (self)
        self->m_dialogOpen = false;
}

QCoro::Task<> UserCommandsSetting::confirmDelete(QString id) {
    if (m_dialogOpen)
        co_return;
    const std::optional<UserCommand> command = commandWithId(m_commands.value(), id);
    if (!command)
        co_return;
    QPointer<UserCommandsSetting> self(this);
    m_dialogOpen = true;
    // Fetched before the wait because m_commands cannot be read through a destroyed widget
    // afterwards. The notifier itself has to outlive the wait.
    UserCommandsNotifier& commands = m_commands;
    QCoro::Task<bool> asking = confirmDeletion(this, tr("Delete command?"), command->name);
    const bool confirmed = co_await std::move(asking);
    // Cleared whatever the answer was, and before the removal, so the flag is already down when
    // the list changes.
    if (self)
        self->m_dialogOpen = false;
    // Uses only the coroutine's own locals, so a confirmed deletion goes through even if the
    // widget has been destroyed meanwhile.
    if (confirmed)
        commands.remove(id);
}
