/*
 * Keeps the program's one entry in GNOME's custom shortcuts by running gsettings as a child
 * process, one call after another. The small read and write helpers convert between Qt values and
 * GVariant text and pass failures up as messages. An entry consists of its values, stored under
 * its own path, and of that path's place in a shared list. The list decides whether the entry
 * exists, so adding writes the values before the list and removing changes the list before the
 * values.
 */
#include "platform/gnome/gnome_custom_shortcuts.h"

#include "platform/gnome/gnome_accelerator.h"
#include "platform/gnome/gvariant_text.h"

#include <QCoroProcess>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcGnomeShortcuts, "tandry.platform.gnome-shortcuts")

namespace {

QString schema() {
    return QString::fromLatin1(GnomeCustomShortcuts::kSchema);
}

// The keys of an entry, in the order of DesktopShortcut's fields.
QStringList ourKeys() {
    return {QStringLiteral("name"), QStringLiteral("command"), QStringLiteral("binding")};
}

// gsettings addresses a relocatable schema as SCHEMA:PATH. The path is what separates our entry
// from the user's, which share the schema.
QString ourEntrySchema() {
    return QString::fromLatin1(GnomeCustomShortcuts::kEntrySchema) + u':' +
           QString::fromLatin1(GnomeCustomShortcuts::kOurPath);
}

QString cannotRun(const QString& program, const QString& reason) {
    return QStringLiteral("Could not run \"%1\" (%2). It comes with GLib; install the package that provides it "
                          "(libglib2.0-bin).")
        .arg(program, reason);
}

// Runs gsettings to the end and answers its standard output, or a message that
// says which call failed and how. Only locals are used across the awaits, so a
// store destroyed meanwhile is never touched again.
QCoro::Task<Result<QString>> runGsettings(QString program, QStringList arguments) {
    // Messages name only the subcommand, as in "gsettings get", not the schema or the value.
    const QString call = QStringLiteral("gsettings ") + arguments.value(0);
    // Looked up first: a program that cannot start would otherwise only be
    // noticed when the wait for its start times out.
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        co_return Result<QString>::failure(cannotRun(program, QStringLiteral("not found")));
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    QCoro::Task<bool> starting = qCoro(process).start();
    const bool started = co_await std::move(starting);
    if (!started) {
        qCWarning(lcGnomeShortcuts) << "could not start" << executable << process.errorString();
        co_return Result<QString>::failure(cannotRun(program, process.errorString()));
    }
    // The limit of 30 seconds holds for each call, not for a whole operation: findOurs() makes up
    // to four calls and add() up to five.
    QCoro::Task<bool> finishing = qCoro(process).waitForFinished(std::chrono::milliseconds(30'000));
    const bool finished = co_await std::move(finishing);
    if (!finished) {
        process.kill(); // the process object reaps it when it goes
        co_return Result<QString>::failure(call + QStringLiteral(" did not finish in time."));
    }
    const QString errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // Both tests are needed, because the exit code means something only after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qCWarning(lcGnomeShortcuts) << call << "failed with exit code" << process.exitCode() << errors;
        // An exit code of 1 with the error text "No such key" reads "gsettings get failed (exit
        // code 1): No such key"; without error text it ends in a full stop. The error text is
        // filled in last, so a place marker inside it is left alone.
        co_return Result<QString>::failure(
            QStringLiteral("%1 failed (exit code %2)%3")
                .arg(call)
                .arg(process.exitCode())
                .arg(errors.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + errors));
    }
    co_return Result<QString>::success(QString::fromUtf8(process.readAllStandardOutput()));
}

QCoro::Task<Result<QStringList>> readList(QString program) {
    QCoro::Task<Result<QString>> reading =
        runGsettings(program, {QStringLiteral("get"), schema(), QString::fromLatin1(GnomeCustomShortcuts::kListKey)});
    const Result<QString> output = co_await std::move(reading);
    if (!output)
        co_return Result<QStringList>::failure(output.error());
    std::optional<QStringList> list = parseGVariantStringArray(output.value());
    // An unreadable list must be a failure, not an empty list: add() writes back what it read plus
    // our path, so an empty answer would wipe out the user's entries.
    if (!list)
        co_return Result<QStringList>::failure(
            QStringLiteral("gsettings printed a list of custom shortcuts this program cannot read: ") +
            output.value().trimmed());
    co_return Result<QStringList>::success(*list);
}

// Replaces the whole list, so the caller has to pass the user's entries along with any change of
// its own.
QCoro::Task<Result<std::monostate>> writeList(QString program, QStringList list) {
    QCoro::Task<Result<QString>> writing =
        runGsettings(program, {QStringLiteral("set"), schema(), QString::fromLatin1(GnomeCustomShortcuts::kListKey),
                               gvariantStringArrayText(list)});
    const Result<QString> output = co_await std::move(writing);
    if (!output)
        co_return Result<std::monostate>::failure(output.error());
    co_return Result<std::monostate>::success({});
}

QCoro::Task<Result<QString>> readOurKey(QString program, QString key) {
    QCoro::Task<Result<QString>> reading = runGsettings(program, {QStringLiteral("get"), ourEntrySchema(), key});
    const Result<QString> output = co_await std::move(reading);
    if (!output)
        co_return output;
    // gsettings prints a string in GVariant notation, quotes included, so the output has to be
    // parsed before it can be compared or shown.
    std::optional<QString> value = parseGVariantString(output.value());
    if (!value)
        co_return Result<QString>::failure(QStringLiteral("gsettings printed a value this program cannot read: ") +
                                           output.value().trimmed());
    co_return Result<QString>::success(*value);
}

QCoro::Task<Result<std::monostate>> writeOurKey(QString program, QString key, QString value) {
    QCoro::Task<Result<QString>> writing =
        runGsettings(program, {QStringLiteral("set"), ourEntrySchema(), key, gvariantStringText(value)});
    const Result<QString> output = co_await std::move(writing);
    if (!output)
        co_return Result<std::monostate>::failure(output.error());
    co_return Result<std::monostate>::success({});
}

} // namespace

GnomeCustomShortcuts::GnomeCustomShortcuts(QString program) : m_program(std::move(program)) {}

QCoro::Task<bool> GnomeCustomShortcuts::available() {
    // Copied before the first await: the coroutine may resume after the store is gone, when
    // m_program can no longer be read. The other coroutines here do the same.
    const QString program = m_program;
    QCoro::Task<Result<QString>> listing = runGsettings(program, {QStringLiteral("list-keys"), schema()});
    const Result<QString> keys = co_await std::move(listing);
    // A missing gsettings, an unknown schema and a timeout all count as not available; the reason
    // is dropped.
    if (!keys)
        co_return false;
    const QStringList names = keys.value().split(u'\n', Qt::SkipEmptyParts);
    // The schema alone is not enough, since the list key must be in it too. Whole lines are
    // compared, so a longer key that contains the name does not match.
    co_return names.contains(QString::fromLatin1(kListKey));
}

QCoro::Task<Result<std::optional<DesktopShortcut>>> GnomeCustomShortcuts::findOurs() {
    using Found = Result<std::optional<DesktopShortcut>>;
    const QString program = m_program;
    QCoro::Task<Result<QStringList>> reading = readList(program);
    const Result<QStringList> list = co_await std::move(reading);
    if (!list)
        co_return Found::failure(list.error());
    // Values stored under our path do not count while the path is not listed. Leaving here also
    // saves three gsettings calls.
    if (!list.value().contains(QString::fromLatin1(kOurPath)))
        co_return Found::success(std::nullopt);
    const QStringList keys = ourKeys();
    QStringList values;
    for (const QString& key : keys) {
        QCoro::Task<Result<QString>> readingKey = readOurKey(program, key);
        const Result<QString> value = co_await std::move(readingKey);
        // One unreadable key fails the whole lookup, so a caller never gets a partly filled
        // shortcut.
        if (!value)
            co_return Found::failure(value.error());
        values.append(value.value());
    }
    // The positions follow ourKeys(): name, command, binding. A change of order there has to be
    // made here and in add() as well.
    const DesktopShortcut found{values.at(0), values.at(1), values.at(2)};
    co_return Found::success(found);
}

QCoro::Task<Result<std::monostate>> GnomeCustomShortcuts::add(DesktopShortcut shortcut) {
    using Done = Result<std::monostate>;
    const QString program = m_program;
    const QStringList values{shortcut.name, shortcut.command, shortcut.binding};
    const QStringList keys = ourKeys();
    // The values go in before the path is listed, so a new entry is complete by the time the
    // desktop finds it. A failed write stops here with the list untouched, while the keys written
    // before it keep their new values.
    for (qsizetype index = 0; index < keys.size(); ++index) {
        const QString key = keys.at(index);
        const QString value = values.at(index);
        QCoro::Task<Done> writing = writeOurKey(program, key, value);
        const Done written = co_await std::move(writing);
        if (!written)
            co_return written;
    }
    QCoro::Task<Result<QStringList>> reading = readList(program);
    const Result<QStringList> list = co_await std::move(reading);
    if (!list)
        co_return Done::failure(list.error());
    // The path is already listed, so this was an update in place; appending again would list the
    // entry twice.
    if (list.value().contains(QString::fromLatin1(kOurPath)))
        co_return Done::success({});
    // Our path goes last and the others keep their order: [a, b] becomes [a, b, ours].
    QCoro::Task<Done> writing = writeList(program, list.value() + QStringList{QString::fromLatin1(kOurPath)});
    co_return co_await std::move(writing);
}

QCoro::Task<Result<std::monostate>> GnomeCustomShortcuts::remove() {
    using Done = Result<std::monostate>;
    const QString program = m_program;
    QCoro::Task<Result<QStringList>> reading = readList(program);
    const Result<QStringList> list = co_await std::move(reading);
    if (!list)
        co_return Done::failure(list.error());
    QStringList others = list.value();
    // removeAll() also takes out repeated copies of our path. When it finds none, the list is not
    // written at all.
    if (others.removeAll(QString::fromLatin1(kOurPath)) > 0) {
        QCoro::Task<Done> writing = writeList(program, others);
        const Done written = co_await std::move(writing);
        if (!written)
            co_return written;
    }
    // Runs even when the path was not listed, which clears values left by an add() that failed
    // before reaching the list. It comes after the list change, so a listed entry is not emptied
    // while the desktop still refers to it.
    QCoro::Task<Result<QString>> resetting =
        runGsettings(program, {QStringLiteral("reset-recursively"), ourEntrySchema()});
    const Result<QString> reset = co_await std::move(resetting);
    if (!reset)
        co_return Done::failure(reset.error());
    co_return Done::success({});
}

// Needs no gsettings call, so a chord can be checked without waiting and before anything is
// written.
Result<QString> GnomeCustomShortcuts::bindingFor(const HotkeyChord& chord) const {
    return gnomeAccelerator(chord);
}
