#pragma once

#include "core/models/user_command.h"
#include "core/utils/result.h"
#include "core/utils/state_notifier.h"

#include <QList>
#include <QString>

class PreferenceStore;

// The user's own commands in the order they were added, stored as one JSON
// array text under "user_commands". The preferences and the command line
// both change them through here, so a command is checked the same way
// wherever it comes from.
class UserCommandsNotifier final : public StateNotifier<QList<UserCommand>> {
    Q_OBJECT
public:
    explicit UserCommandsNotifier(PreferenceStore& store, QObject* parent = nullptr);

    // Cleans up the entered command (see normalizedUserCommand), checks it,
    // gives it an id from its name, appends and saves; the saved command or
    // the problem.
    Result<UserCommand> add(const UserCommand& entered);
    // The same for an existing command (found by id); the id never changes,
    // so hotkeys and pins stay with it when it is renamed.
    Result<UserCommand> update(const UserCommand& entered);
    // False when no command has that id.
    bool remove(const QString& id);

    // Takes the stored list from the file again: another process (the
    // command line) changed it.
    void reloadFromFile();

private:
    void publishAndStore(QList<UserCommand> commands);
    PreferenceStore& m_store;
};
