/*
 * Reads, checks, names and stores the user's own commands. Stored text is parsed element by
 * element, and each surviving command then leaves with an id that is well formed and unique among
 * the reserved ids and the other commands. For edited commands, normalizedUserCommand tidies the
 * fields and userCommandProblem then gives the first reason to refuse them. Minted ids are the
 * fixed prefix plus a slug of the name, with a number added when that id is taken.
 */
#include "core/models/user_command.h"

#include "core/utils/command_words.h"
#include "core/utils/ecma_text.h"
#include "core/utils/stored_json.h"
#include "core/utils/user_file.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kInvalidJson = QStringLiteral("Invalid UserCommand JSON");
const QString kIdPrefix = QStringLiteral("command.");
constexpr qsizetype kMaxSlugLength = 40;

// A missing member and one of the wrong type both give none, so callers cannot tell them apart and
// treat both as absent.
std::optional<QString> text(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return stored_json::fromUtf8String(it->get_ref<const std::string&>());
}

// The limit of 128 counts the prefix, and the prefix alone is not an id. "command.sort_2" passes,
// while "command.Sort" fails on its capital letter.
bool isCommandId(const QString& id) {
    if (!id.startsWith(kIdPrefix) || id.size() == kIdPrefix.size() || id.size() > 128)
        return false;
    return std::all_of(id.begin() + kIdPrefix.size(), id.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
    });
}

// Runs of other characters collapse into one underscore, written only when another usable
// character follows, so none leads or trails: "  Sort & Count!" becomes "sort_count". Letters
// outside a-z count as gaps.
QString slugOf(const QString& name) {
    QString slug;
    bool gap = false;
    for (const QChar c : name.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            if (gap && !slug.isEmpty())
                slug += u'_';
            gap = false;
            slug += c;
        } else {
            gap = true;
        }
        // Checked after appending, so an underscore plus a character can take a slug from 39 to
        // 41. With the prefix that still fits well within the length isCommandId accepts.
        if (slug.size() >= kMaxSlugLength)
            break;
    }
    // A name without any usable character still needs an id, so it falls back to a fixed word.
    return slug.isEmpty() ? QStringLiteral("command") : slug;
}

} // namespace

// In shell mode program already holds the whole line and is returned untouched; joining it as a
// word could quote it.
QString UserCommand::commandLine() const {
    if (runInShell)
        return program;
    QStringList words{program};
    words += arguments;
    return command_words::join(words);
}

QString UserCommand::effectiveWorkingDirectory() const {
    return workingDirectory.value_or(QDir::homePath());
}

nlohmann::ordered_json UserCommand::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = stored_json::toUtf8String(id);
    json["name"] = stored_json::toUtf8String(name);
    // An empty description and an unset folder are left out, and fromJson reads their absence back
    // as the same state.
    if (!description.isEmpty())
        json["description"] = stored_json::toUtf8String(description);
    json["program"] = stored_json::toUtf8String(program);
    nlohmann::ordered_json args = nlohmann::ordered_json::array();
    for (const QString& argument : arguments)
        args.push_back(stored_json::toUtf8String(argument));
    json["arguments"] = std::move(args);
    json["shell"] = runInShell;
    if (workingDirectory)
        json["workingDirectory"] = stored_json::toUtf8String(*workingDirectory);
    json["timeoutSeconds"] = timeoutSeconds;
    return json;
}

// Id, name, program and the argument list are strict, and a fault in them rejects the command. The
// other members fall back to their defaults when missing or mistyped. The name is trimmed on
// reading, whereas the program is only tested for being blank and keeps its spaces.
Result<UserCommand> UserCommand::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        return Result<UserCommand>::failure(kInvalidJson);
    UserCommand command;
    command.id = text(json, "id").value_or(QString());
    command.name = ecmaTrim(text(json, "name").value_or(QString()));
    command.program = text(json, "program").value_or(QString());
    if (command.id.isEmpty() || command.name.isEmpty() || ecmaTrim(command.program).isEmpty())
        return Result<UserCommand>::failure(kInvalidJson);
    command.description = text(json, "description").value_or(QString());
    if (const auto it = json.find("arguments"); it != json.end()) {
        if (!it->is_array())
            return Result<UserCommand>::failure(kInvalidJson);
        for (const nlohmann::ordered_json& argument : *it) {
            // One bad argument rejects the whole command, because skipping it would shift the
            // position of those after it.
            if (!argument.is_string())
                return Result<UserCommand>::failure(kInvalidJson);
            command.arguments.append(stored_json::fromUtf8String(argument.get_ref<const std::string&>()));
        }
    }
    if (const auto it = json.find("shell"); it != json.end() && it->is_boolean())
        command.runInShell = it->get<bool>();
    // This has to follow the reading of both members, since "arguments" is parsed before the shell
    // flag is known.
    if (command.runInShell)
        command.arguments.clear();
    if (const std::optional<QString> folder = text(json, "workingDirectory")) {
        const QString path = user_file::absoluteUserPath(*folder);
        // A folder that yields no absolute path stays unset, so effectiveWorkingDirectory then
        // answers the home folder.
        if (!path.isEmpty())
            command.workingDirectory = path;
    }
    if (const auto it = json.find("timeoutSeconds"); it != json.end() && it->is_number()) {
        const double seconds = it->get<double>();
        // The value is limited while still a double, so a huge number cannot overflow the
        // conversion to int. Values below 1, such as 0.5 or -3, become 1.
        command.timeoutSeconds = seconds >= 1 ? int(std::min<double>(seconds, UserCommand::kMaxTimeoutSeconds)) : 1;
    }
    return Result<UserCommand>::success(std::move(command));
}

// Run this before userCommandProblem, which tests fields with isEmpty and would accept a name made
// only of spaces.
UserCommand normalizedUserCommand(UserCommand command) {
    command.name = ecmaTrim(command.name);
    command.description = ecmaTrim(command.description);
    command.program = ecmaTrim(command.program);
    if (command.runInShell)
        command.arguments.clear();
    if (command.workingDirectory) {
        const QString path = user_file::absoluteUserPath(*command.workingDirectory);
        command.workingDirectory = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    }
    return command;
}

std::optional<QString> userCommandProblem(const UserCommand& command, const QList<UserCommand>& others) {
    if (command.name.isEmpty())
        return QStringLiteral("Give the command a name.");
    if (command.name.size() > UserCommand::kMaxNameLength)
        return QStringLiteral("The name is longer than %1 characters.").arg(UserCommand::kMaxNameLength);
    for (const UserCommand& other : others) {
        // Comparing ids first lets the list include the stored copy of the command being edited.
        // Names differing only in case clash, so "sort" is refused beside "Sort".
        if (other.id != command.id && other.name.compare(command.name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Another command is already called \"%1\".").arg(other.name);
    }
    if (command.program.isEmpty()) {
        return command.runInShell ? QStringLiteral("Give the shell command to run.")
                                  : QStringLiteral("Give the program to run.");
    }
    if (command.timeoutSeconds < 1 || command.timeoutSeconds > UserCommand::kMaxTimeoutSeconds)
        return QStringLiteral("The time-out must be between 1 and %1 seconds.").arg(UserCommand::kMaxTimeoutSeconds);
    // This asks the file system, so the answer can change between calls. An unset folder is
    // accepted.
    if (command.workingDirectory && !QFileInfo(*command.workingDirectory).isDir())
        return QStringLiteral("The working folder %1 does not exist.").arg(*command.workingDirectory);
    return std::nullopt;
}

// Numbering starts at 2: with "command.sort" and "command.sort_2" taken, the name "Sort" gives
// "command.sort_3". The result is not added to takenIds, so a caller minting several ids must
// insert each one before the next call.
QString mintUserCommandId(const QString& name, const QSet<QString>& takenIds) {
    const QString base = kIdPrefix + slugOf(name);
    if (!takenIds.contains(base))
        return base;
    for (int suffix = 2;; ++suffix) {
        QString candidate = base + u'_' + QString::number(suffix);
        if (!takenIds.contains(candidate))
            return candidate;
    }
}

QList<UserCommand> userCommandsFromStoredText(const QString& storedText, const QSet<QString>& reservedIds) {
    QList<UserCommand> commands;
    if (storedText.isEmpty())
        return commands;
    const nlohmann::ordered_json json = stored_json::parseStoredOrDiscard(storedText);
    if (json.is_discarded() || !json.is_array())
        return commands;
    for (const nlohmann::ordered_json& element : json) {
        Result<UserCommand> command = UserCommand::fromJson(element);
        if (command)
            commands.append(std::move(command).value());
    }
    // Ids that are fine are kept first, so a re-minted one never takes theirs.
    QSet<QString> taken = reservedIds;
    // Holds one flag per command at the same index, so commands must not be reordered or resized
    // between the two passes.
    QList<bool> keep;
    for (const UserCommand& command : commands) {
        // Inserting each accepted id makes the first of two duplicates win. If two commands named
        // "Sort" both carry "command.sort", the second becomes "command.sort_2" when that is free.
        const bool ok = isCommandId(command.id) && !taken.contains(command.id);
        keep.append(ok);
        if (ok)
            taken.insert(command.id);
    }
    for (qsizetype i = 0; i < commands.size(); ++i) {
        if (keep[i])
            continue;
        commands[i].id = mintUserCommandId(commands[i].name, taken);
        taken.insert(commands[i].id);
    }
    return commands;
}

QString userCommandsToStoredText(const QList<UserCommand>& commands) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const UserCommand& command : commands)
        array.push_back(command.toJson());
    // The replace handler substitutes U+FFFD for invalid UTF-8, so a bad string cannot make dump
    // throw and lose the whole list.
    return stored_json::fromUtf8String(array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
