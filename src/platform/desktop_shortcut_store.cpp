/*
 * Selects the shortcut store for the build's platform, implements the one that refuses everything,
 * and builds the command line a shortcut runs to open the palette. That command line is the bare
 * program name or a quoted absolute path, depending on whether PATH leads to the same file as the
 * running program.
 */
#include "platform/desktop_shortcut_store.h"

#include "platform/launcher_path.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include "platform/gnome/gnome_custom_shortcuts.h"
#endif

namespace {

QString unavailableMessage() {
    return QStringLiteral("This desktop has no custom keyboard shortcuts the program can write");
}

// Single quotes keep every character as it is for g_shell_parse_argv (what
// GNOME uses on the command); a single quote inside is closed, escaped, reopened.
QString shellQuoted(const QString& text) {
    // The pattern needs at least one character, so an empty text is quoted as well and remains an
    // argument of its own.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    // For example, /opt/it's becomes '/opt/it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QCoro::Task<bool> NoDesktopShortcutStore::available() {
    co_return false;
}

// Fails instead of answering none, so a caller can tell "cannot look" from "not in the list".
QCoro::Task<Result<std::optional<DesktopShortcut>>> NoDesktopShortcutStore::findOurs() {
    co_return Result<std::optional<DesktopShortcut>>::failure(unavailableMessage());
}

QCoro::Task<Result<std::monostate>> NoDesktopShortcutStore::add(DesktopShortcut) {
    co_return Result<std::monostate>::failure(unavailableMessage());
}

QCoro::Task<Result<std::monostate>> NoDesktopShortcutStore::remove() {
    co_return Result<std::monostate>::failure(unavailableMessage());
}

Result<QString> NoDesktopShortcutStore::bindingFor(const HotkeyChord&) const {
    return Result<QString>::failure(unavailableMessage());
}

// The choice is made at compile time, so a Unix build gets the GNOME store under any desktop; its
// available() gives the answer at run time.
std::unique_ptr<DesktopShortcutStore> DesktopShortcutStore::forPlatform() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return std::make_unique<GnomeCustomShortcuts>();
#else
    return std::make_unique<NoDesktopShortcutStore>();
#endif
}

QString paletteCommandLine(const QString& runningExecutable, const QString& executableOnPath) {
    const QString palette = QStringLiteral(" palette");
    if (!executableOnPath.isEmpty()) {
        const QString running = QFileInfo(runningExecutable).canonicalFilePath();
        // canonicalFilePath() resolves links and is empty for a missing file. Without the
        // isEmpty() test, two missing files would count as the same program.
        if (!running.isEmpty() && running == QFileInfo(executableOnPath).canonicalFilePath())
            return QStringLiteral("tandry-text") + palette;
    }
    // The subcommand is added after quoting so that it stays a separate argument: '/opt/My
    // Apps/tandry-text' palette.
    return shellQuoted(QFileInfo(runningExecutable).absoluteFilePath()) + palette;
}

QString paletteCommandLineOfThisProcess() {
    return paletteCommandLine(publicExecutablePath(), QStandardPaths::findExecutable(QStringLiteral("tandry-text")));
}
