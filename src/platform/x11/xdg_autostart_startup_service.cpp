/*
 * Turns launch at login on and off by writing or deleting one desktop entry in the user's
 * autostart folder. No copy of the setting is kept in memory: the file is the state, and it is
 * read again for each query. Enabling builds the entry from the executable's current path, and
 * keepEntryCurrent uses the same route to rewrite an enabled entry whose command no longer
 * matches. Failed writes are logged, not returned, so a caller learns the outcome from isEnabled.
 */
#include "platform/x11/xdg_autostart_startup_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Entries are found again by this name alone; after a rename, those already written would stay in
// the folder unnoticed.
const char kEntryFileName[] = "tandry-text.desktop";

void logWriteFailure(const QString& error) {
    qDebug().noquote() << QStringLiteral("[Tandry Text] writing launch-at-login entry failed: ") + error;
}

void logReadFailure(const QString& error) {
    qDebug().noquote() << QStringLiteral("[Tandry Text] reading launch-at-login entry failed: ") + error;
}

// One argument of an Exec line, quoted as desktop entries require: inside
// double quotes, ", `, $ and \ are escaped with a backslash, and "%" is
// doubled so it is not read as a field code. The line as a whole is a
// desktop-entry string, whose own escaping doubles each of those backslashes
// again: a literal $ becomes \\$ and a literal \ becomes four backslashes.
QString quotedExecArgument(const QString& argument) {
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : argument) {
        // Only the prefix is added here, as the character itself follows below: three backslashes
        // plus the original make four. A path /opt/a$b%c comes out as "/opt/a\\$b%%c".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\");
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// Whether a key of the [Desktop Entry] group switches the entry off.
bool isSwitchedOff(const QByteArray& content) {
    bool inMainGroup = false;
    for (const QByteArray& rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Hidden" && value == "true")
            return true;
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            return true;
    }
    return false;
}

// The Exec line of the [Desktop Entry] group, as written.
QByteArray execLineOf(const QByteArray& content) {
    bool inMainGroup = false;
    for (const QByteArray& rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        // The check for "=" after the name keeps out longer keys that begin with Exec, yet accepts
        // spaces before the sign.
        if (inMainGroup && line.startsWith("Exec") && line.mid(4).trimmed().startsWith('='))
            return line;
    }
    return QByteArray();
}

} // namespace

XdgAutostartStartupService::XdgAutostartStartupService(QString configHome,
                                                       std::function<AutostartExecutable()> executable)
    : m_configHome(std::move(configHome)), m_executable(std::move(executable)) {
    if (!m_executable)
        m_executable = autostartExecutableOfThisProcess;
}

// Worked out on each call: the constructor's value first, then the environment, then ~/.config.
QString XdgAutostartStartupService::_configHome() const {
    if (!m_configHome.isEmpty())
        return m_configHome;
    // Relative values are invalid for XDG variables and must be ignored.
    const QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return fromEnvironment;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString XdgAutostartStartupService::entryPath() const {
    return _configHome() + QStringLiteral("/autostart/") + QLatin1String(kEntryFileName);
}

std::optional<QString> XdgAutostartStartupService::entryFor(const QString& executablePath) {
    // A line break would end the Exec line early and turn the rest of the path into a line of its
    // own.
    if (executablePath.contains(QLatin1Char('\n')) || executablePath.contains(QLatin1Char('\r')))
        return std::nullopt;
    // Both markers are filled by one arg call, so a "%2" inside the path is not taken for the
    // second marker.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tandry Text\n"
                          "Comment=Rewrite selected text in any application\n"
                          "Exec=%1 %2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quotedExecArgument(executablePath), autostartFlag());
}

QCoro::Task<bool> XdgAutostartStartupService::isSupported() {
    co_return true;
}

QCoro::Task<bool> XdgAutostartStartupService::isEnabled() {
    QFile file(entryPath());
    if (!file.exists())
        co_return false;
    if (!file.open(QIODevice::ReadOnly)) {
        logReadFailure(file.fileName() + QStringLiteral(": ") + file.errorString());
        co_return false;
    }
    co_return !isSwitchedOff(file.readAll());
}

QCoro::Task<> XdgAutostartStartupService::setEnabled(bool enabled) {
    const QString path = entryPath();
    if (!enabled) {
        QFile file(path);
        // A missing file already means disabled, so only a failed removal is logged.
        if (file.exists() && !file.remove())
            logWriteFailure(path + QStringLiteral(": ") + file.errorString());
        co_return;
    }

    const std::optional<QString> entry = entryFor(m_executable().path);
    if (!entry) {
        logWriteFailure(QStringLiteral("the executable path holds a line break"));
        co_return;
    }
    // QSaveFile does not create folders, and a new account may have no autostart folder yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        logWriteFailure(QStringLiteral("cannot create ") + QFileInfo(path).absolutePath());
        co_return;
    }
    // Written to a temporary file and renamed into place, so a session manager
    // reading the folder never sees a half-written entry.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logWriteFailure(path + QStringLiteral(": ") + file.errorString());
        co_return;
    }
    file.write(entry->toUtf8());
    // An earlier write error also surfaces here: commit then fails and the previous entry stays as
    // it was.
    if (!file.commit())
        logWriteFailure(path + QStringLiteral(": ") + file.errorString());
    co_return;
}

// Only the Exec lines are compared, so changes to other keys survive while the command matches;
// once it differs, the whole file is replaced.
QCoro::Task<> XdgAutostartStartupService::keepEntryCurrent() {
    const AutostartExecutable executable = m_executable();
    if (!executable.installed)
        co_return;
    QFile file(entryPath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray content = file.readAll();
    file.close();
    // Rewriting would set the entry to enabled again and so undo a choice to switch it off.
    if (isSwitchedOff(content))
        co_return;
    const std::optional<QString> entry = entryFor(executable.path);
    if (!entry || execLineOf(content) == execLineOf(entry->toUtf8()))
        co_return;
    co_await setEnabled(true);
}

std::unique_ptr<StartupService> StartupService::forPlatform() {
    return std::make_unique<XdgAutostartStartupService>();
}
