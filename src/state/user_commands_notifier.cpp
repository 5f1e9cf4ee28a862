/*
 * Checks, publishes and stores the user's commands. Edits work on a copy of the list that becomes
 * the value only once the checks have passed, and publishing comes before the write to the store.
 * reloadFromFile() runs the other way: it first brings the text on disk into the store and
 * publishes last.
 */
#include "state/user_commands_notifier.h"

#include "core/preferences/preference_store.h"

#include <QSet>

namespace {

const QString kCommandsKey = QStringLiteral("user_commands");

} // namespace

UserCommandsNotifier::UserCommandsNotifier(PreferenceStore& store, QObject* parent)
    : StateNotifier({}, parent), m_store(store) {
    if (const std::optional<QString> stored = m_store.getString(kCommandsKey))
        setValue(userCommandsFromStoredText(*stored));
}

Result<UserCommand> UserCommandsNotifier::add(const UserCommand& entered) {
    UserCommand command = normalizedUserCommand(entered);
    // An id supplied by the caller is dropped here; the new one is minted only after the check has
    // passed.
    command.id.clear();
    if (const std::optional<QString> problem = userCommandProblem(command, value()))
        return Result<UserCommand>::failure(*problem);
    QSet<QString> taken;
    for (const UserCommand& existing : value())
        taken.insert(existing.id);
    // The ids in use are passed along so that the new one can differ from them.
    command.id = mintUserCommandId(command.name, taken);
    QList<UserCommand> commands = value();
    commands.append(command);
    publishAndStore(std::move(commands));
    return Result<UserCommand>::success(command);
}

Result<UserCommand> UserCommandsNotifier::update(const UserCommand& entered) {
    const UserCommand command = normalizedUserCommand(entered);
    QList<UserCommand> commands = value();
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&command](const UserCommand& existing) { return existing.id == command.id; });
    if (found == commands.end())
        return Result<UserCommand>::failure(QStringLiteral("No command has the id %1.").arg(command.id));
    // The list still holds the old version under the same id here. It is overwritten only after
    // the check, so a failure changes nothing.
    if (const std::optional<QString> problem = userCommandProblem(command, commands))
        return Result<UserCommand>::failure(*problem);
    *found = command;
    publishAndStore(std::move(commands));
    return Result<UserCommand>::success(command);
}

bool UserCommandsNotifier::remove(const QString& id) {
    QList<UserCommand> commands = value();
    // An unknown id leaves before anything is signalled or written.
    if (commands.removeIf([&id](const UserCommand& command) { return command.id == id; }) == 0)
        return false;
    publishAndStore(std::move(commands));
    return true;
}

void UserCommandsNotifier::reloadFromFile() {
    // A second, read-only store on the same file sees what is on disk now, while m_store answers
    // from its values in memory.
    const PreferenceStore onDisk(m_store.filePath(), PreferenceStore::Access::readOnly);
    const std::optional<QString> stored = onDisk.getString(kCommandsKey);
    // Comparing the optionals also covers a key that is absent on both sides.
    if (stored == m_store.getString(kCommandsKey))
        return;
    // Adopted as the in-memory value too, so the next save of any setting
    // keeps the commands the other process wrote.
    if (stored)
        m_store.setString(kCommandsKey, *stored);
    else
        m_store.remove(kCommandsKey);
    setValue(userCommandsFromStoredText(stored.value_or(QString())));
}

void UserCommandsNotifier::publishAndStore(QList<UserCommand> commands) {
    setValue(commands);
    m_store.setString(kCommandsKey, userCommandsToStoredText(commands));
}
