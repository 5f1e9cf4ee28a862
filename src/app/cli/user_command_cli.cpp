/*
 * Implements the `command` verbs that add, list and remove the user's own programs in the
 * preference file. Adding and removing go through UserCommandsNotifier on a writable store, then
 * save the file, and only then tell a running tray application to reload. Listing reads the stored
 * text directly from a read-only store and notifies nobody.
 */
#include "app/cli/user_command_cli.h"

#include "app/cli/standard_io.h"
#include "app/desktop/single_instance_access.h"
#include "app/desktop/single_instance_client.h"
#include "app/desktop/single_instance_protocol.h"

#include "core/models/user_command.h"
#include "core/preferences/preference_store.h"
#include "state/user_commands_notifier.h"

#include <QObject>

namespace {

void writeError(const QString& text) {
    standard_io::writeError(text.toStdString());
}

constexpr int kExitFailure = 1;

bool writeText(const StandardStreams& streams, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return standard_io::writeAll(streams, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// A line field with tabs and line breaks escaped, as `list` writes them.
QString field(const QString& text) {
    QString out = text;
    // Backslashes go first. Done later, this step would double the ones the other replacements
    // insert, and a tab would come out as two backslashes and a t.
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\t', QStringLiteral("\\t"));
    out.replace(u'\n', QStringLiteral("\\n"));
    out.replace(u'\r', QStringLiteral("\\r"));
    return out;
}

// Tells a running tray application to read the commands again; quiet when
// none runs.
void notifyRunningInstance() {
    const instance_access::SocketLocation location = instance_access::locateSocket(
        instance_access::FolderInputs::fromProcess(), instance_access::FolderUse::connect);
    // The reply is ignored: the change is already on disk, so an instance that is absent or does
    // not answer does not make the command fail.
    if (location.found())
        askRunningInstance(location.path, instance_protocol::Request{instance_protocol::Verb::reloadCommands, {}});
}

// Writes the changed list now; false after saying why it could not.
bool save(PreferenceStore& store) {
    QString failure;
    QObject::connect(&store, &PreferenceStore::writeFailed, &store,
                     [&failure](const QString& message) { failure = message; });
    store.flush();
    if (!failure.isEmpty()) {
        writeError(QStringLiteral("Could not save the commands: ") + failure + u'\n');
        return false;
    }
    return true;
}

// Parses the options and the name up to `--`, then takes everything after it as the program. For
// `up --timeout 5 -- tr a-z A-Z` the name is "up", the timeout is 5, the loop stops with i at
// `--`, the program is "tr" and the arguments are "a-z" and "A-Z". Parsing ends before the
// preference file is opened, so a usage error leaves it untouched.
int add(const StandardStreams& streams, const QStringList& args, const std::function<int(const QString&)>& usageError) {
    UserCommand entered;
    bool named = false;
    qsizetype i = 0;
    // Moves the loop's own index, so the value is not parsed again as an option or a name. The
    // next word is taken whatever it is, even `--`.
    const auto nextValue = [&]() -> std::optional<QString> {
        if (i + 1 >= args.size())
            return std::nullopt;
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--")
            break;
        if (arg == u"--shell") {
            entered.runInShell = true;
        } else if (arg == u"--description" || arg == u"--timeout" || arg == u"--folder") {
            const std::optional<QString> value = nextValue();
            if (!value)
                return usageError(arg + QStringLiteral(" needs a value"));
            if (arg == u"--description") {
                entered.description = *value;
            } else if (arg == u"--folder") {
                entered.workingDirectory = *value;
            } else {
                bool ok = false;
                // Text such as "1.5" or "10s" fails the conversion, as does a number too large for
                // int.
                const int seconds = value->toInt(&ok);
                if (!ok)
                    return usageError(QStringLiteral("--timeout needs a whole number of seconds"));
                entered.timeoutSeconds = seconds;
            }
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            return usageError(QStringLiteral("Unknown option: ") + arg);
        } else if (!named) {
            entered.name = arg;
            // A flag of its own, so that an empty name still counts as given and a second word is
            // refused.
            named = true;
        } else {
            return usageError(QStringLiteral("Unexpected argument: ") + arg +
                              QStringLiteral(" (put -- before the program and its arguments)"));
        }
    }
    if (!named)
        return usageError(QStringLiteral("Missing command name"));
    // The loop leaves i inside the list only when it stopped at `--`.
    if (i >= args.size())
        return usageError(QStringLiteral("Missing -- and the program to run"));
    const QStringList words = args.mid(i + 1);
    if (words.isEmpty())
        return usageError(QStringLiteral("Missing the program to run after --"));
    if (entered.runInShell) {
        // The words are joined by single blanks with no quoting added, so the shell splits and
        // expands the line anew: an argument "a b" becomes two words. The arguments list stays
        // empty in this mode.
        entered.program = words.join(u' ');
    } else {
        entered.program = words.first();
        entered.arguments = words.mid(1);
    }

    PreferenceStore store(PreferenceStore::defaultFilePath());
    UserCommandsNotifier commands(store);
    const Result<UserCommand> added = commands.add(entered);
    if (!added) {
        writeError(added.error() + u'\n');
        return kExitFailure;
    }
    // Saving comes before notifying, because the instance is asked to read the commands again and
    // would otherwise find the old list.
    if (!save(store))
        return kExitFailure;
    notifyRunningInstance();
    // The id comes from the command that add() returned, not from what was entered. If printing it
    // fails the exit code is 1, although the command stays saved.
    return writeText(streams, added.value().id + u'\n') ? 0 : kExitFailure;
}

int list(const StandardStreams& streams) {
    const PreferenceStore store(PreferenceStore::defaultFilePath(), PreferenceStore::Access::readOnly);
    const std::optional<QString> stored = store.getString(QStringLiteral("user_commands"));
    QString out;
    // A missing preference is parsed as empty text rather than treated as an error.
    for (const UserCommand& command : userCommandsFromStoredText(stored.value_or(QString()))) {
        out += field(command.id) + u'\t' + field(command.name) + u'\t' + field(command.commandLine()) + u'\t' +
               (command.runInShell ? QStringLiteral("shell") : QStringLiteral("program")) + u'\n';
    }
    return writeText(streams, out) ? 0 : kExitFailure;
}

int remove(const QStringList& args, const std::function<int(const QString&)>& usageError) {
    if (args.isEmpty())
        return usageError(QStringLiteral("Missing command ID"));
    if (args.size() > 1)
        return usageError(QStringLiteral("Unexpected argument: ") + args[1]);
    PreferenceStore store(PreferenceStore::defaultFilePath());
    UserCommandsNotifier commands(store);
    // An unknown id ends here, before anything is saved or the running instance is notified.
    if (!commands.remove(args.first())) {
        writeError(QStringLiteral("No command has the id ") + args.first() + u'\n');
        return kExitFailure;
    }
    if (!save(store))
        return kExitFailure;
    notifyRunningInstance();
    return 0;
}

} // namespace

// Expects the verb as the first of args and hands the words after it to its handler. The
// usageError callback both prints the message and supplies the exit code, so each usage mistake
// returns its result directly.
int runUserCommandCli(const StandardStreams& streams, const QStringList& args,
                      const std::function<int(const QString&)>& usageError) {
    if (args.isEmpty())
        return usageError(QStringLiteral("Missing command: add, list or remove"));
    const QString& verb = args.first();
    if (verb == u"add")
        return add(streams, args.mid(1), usageError);
    if (verb == u"list") {
        if (args.size() > 1)
            return usageError(QStringLiteral("command list takes no arguments"));
        return list(streams);
    }
    if (verb == u"remove")
        return remove(args.mid(1), usageError);
    return usageError(QStringLiteral("Unknown command: command ") + verb);
}
