#pragma once

#include "core/utils/result.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// A program of the user's own that works as a transform: the selection goes
// to its standard input, its standard output is the result.
struct UserCommand {
    static constexpr int kDefaultTimeoutSeconds = 10;
    static constexpr int kMaxTimeoutSeconds = 600;
    static constexpr qsizetype kMaxNameLength = 80;

    QString id; // "command.<slug>"
    QString name;
    QString description;
    // Without the shell: the program (a name looked up on PATH, or a path)
    // and its arguments, handed over exactly as they are. With the shell:
    // the script that /bin/sh -c runs, in `program`; `arguments` is empty.
    QString program;
    QStringList arguments;
    bool runInShell = false;
    std::optional<QString> workingDirectory; // absolute; none: the home folder
    int timeoutSeconds = kDefaultTimeoutSeconds;

    // The command line as the user would type it: the shell script itself,
    // or the program and its arguments quoted as command_words::join does.
    QString commandLine() const;
    // The working folder the program starts in.
    QString effectiveWorkingDirectory() const;

    nlohmann::ordered_json toJson() const;
    // Rejects objects without a non-empty id, name and program or with
    // arguments that are not all strings; an out-of-range time-out is
    // brought into range and a blank working folder reads as none.
    static Result<UserCommand> fromJson(const nlohmann::ordered_json& json);

    bool operator==(const UserCommand&) const = default;
};

// The entered fields cleaned up: name, description and program trimmed, the
// working folder made absolute (a leading "~" is the home folder, a relative
// path is taken from it; blank is none).
UserCommand normalizedUserCommand(UserCommand command);

// Why `command` (normalized) cannot be saved beside `others`, in the words
// the preferences and the command line both show; none when it can.
std::optional<QString> userCommandProblem(const UserCommand& command, const QList<UserCommand>& others);

// "command." and a slug of the name (lower-case ASCII letters and digits,
// other runs of characters as "_"), with "_2", "_3", … added when the id is
// taken already.
QString mintUserCommandId(const QString& name, const QSet<QString>& takenIds);

// The stored JSON array, read tolerantly: anything but an array gives no
// commands and bad elements are skipped. A hand-written id that is not a
// command id ("command." and letters, digits, '_' or '-'), that a built-in
// transform has, or that an earlier command has is minted afresh from the
// name; the same stored text always gives the same ids.
QList<UserCommand> userCommandsFromStoredText(const QString& storedText, const QSet<QString>& reservedIds = {});
QString userCommandsToStoredText(const QList<UserCommand>& commands);
