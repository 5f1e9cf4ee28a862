/*
 * Starts a headless sway in a temporary folder, runs programs against it and tears it down again.
 * The constructor checks the tools, prepares user and folders and then starts sway; a failure
 * leaves its text in m_error, which isRunning() looks at. Commands pass through _asUser(), which
 * gives them a clean environment and, under root, the other user. run() waits for their output,
 * swaymsg() builds on run(), and exec() and the window queries build on swaymsg(). The
 * XDG_RUNTIME_DIR in that environment is also the mark by which _stopAll() finds the session's
 * processes in /proc.
 */
#include "sway_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr char kTestUser[] = "tandry-wayland-test";

void pumpFor(std::chrono::milliseconds time) {
    // An event loop needs the application object; before one exists the thread simply sleeps.
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(time.count()));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Every process whose environment holds the marker (our XDG_RUNTIME_DIR).
QList<pid_t> processesWith(const QByteArray& marker) {
    QList<pid_t> found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const pid_t pid = entry.toInt(&isNumber);
        // The test process itself is passed over, so that _stopAll() cannot signal it even if it
        // carries the marker.
        if (!isNumber || pid == ::getpid())
            continue;
        QFile environ(proc.filePath(entry + QStringLiteral("/environ")));
        // The file cannot be opened when the process has just gone or belongs to a user we may not
        // inspect; such entries are skipped.
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        // The kernel separates the variables with NUL bytes. Whole entries are compared, so a
        // longer path that merely begins with the marker does not match.
        const QList<QByteArray> variables = environ.readAll().split('\0');
        if (variables.contains(marker))
            found.append(pid);
    }
    return found;
}

} // namespace

// Defined here so that the header needs no QTemporaryDir. The destructor has to stay in this file
// too, because unique_ptr can delete only a complete type. QTemporaryDir replaces the XXXXXX with
// random characters.
struct SwaySession::Folders {
    QTemporaryDir base{QDir::tempPath() + QStringLiteral("/tandry-sway-XXXXXX")};
};

SwaySession::SwaySession(Options options) : m_options(std::move(options)), m_folders(std::make_unique<Folders>()) {
    const QStringList missing = missingTools();
    if (!missing.isEmpty()) {
        m_error = QStringLiteral("missing programs: ") + missing.join(QStringLiteral(", "));
        return;
    }
    if (!m_folders->base.isValid()) {
        m_error = QStringLiteral("cannot create the session folder");
        return;
    }
    // The order matters: _startSway() writes into the folders and uses the account that
    // _prepareUser() sets up.
    if (_prepareUser() && _startSway())
        return;
    if (m_error.isEmpty())
        m_error = QStringLiteral("the session did not start");
}

SwaySession::~SwaySession() {
    // The body runs before the members are destroyed, so the folders still exist while the
    // processes end; m_folders removes them afterwards.
    _stopAll();
}

QStringList SwaySession::missingTools() {
    QStringList missing;
    for (const char* tool : {"sway", "swaymsg", "runuser"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    }
    return missing;
}

QString SwaySession::homePath() const {
    return m_folders->base.path() + QStringLiteral("/home");
}

QString SwaySession::runtimePath() const {
    return m_folders->base.path() + QStringLiteral("/runtime");
}

QString SwaySession::waylandSocket() const {
    return runtimePath() + QLatin1Char('/') + m_socketName;
}

QString SwaySession::userFile(const QString& name) const {
    return homePath() + QLatin1Char('/') + name;
}

bool SwaySession::_prepareUser() {
    // Decides for the whole session whether _asUser() puts runuser in front of commands and
    // whether files are handed to another account.
    m_asOtherUser = ::geteuid() == 0;
    if (m_asOtherUser) {
        m_user = QString::fromLatin1(kTestUser);
        if (!::getpwnam(kTestUser)) {
            QProcess useradd;
            useradd.start(QStringLiteral("useradd"),
                          {QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                           QStringLiteral("/usr/sbin/nologin"), m_user});
            useradd.waitForFinished(20000);
            // The account is looked up again instead of going by useradd's exit code, so one that
            // another process created in the meantime counts as well.
            if (!::getpwnam(kTestUser)) {
                m_error = QStringLiteral("cannot create the user %1: %2")
                              .arg(m_user, QString::fromUtf8(useradd.readAllStandardError()));
                return false;
            }
        }
    } else if (const passwd* self = ::getpwuid(::geteuid())) {
        m_user = QString::fromLocal8Bit(self->pw_name);
    }
    // The result points to storage that a later getpw* call may overwrite, so no such call may
    // come before its last use in the loop below.
    const passwd* account = ::getpwnam(m_user.toLocal8Bit().constData());
    const QDir base(m_folders->base.path());
    if (!account || !base.mkpath(QStringLiteral("home/.config")) || !base.mkpath(QStringLiteral("runtime"))) {
        m_error = QStringLiteral("cannot create the session folders");
        return false;
    }
    // The session's user must reach its folders; nobody else needs to.
    const QByteArray basePath = QFile::encodeName(m_folders->base.path());
    ::chmod(basePath.constData(), 0711);
    // mkpath() created these folders as the current user, so under root each of them, .config
    // included, has to be handed over on its own.
    for (const QString& path : {homePath(), homePath() + QStringLiteral("/.config"), runtimePath()}) {
        const QByteArray native = QFile::encodeName(path);
        // A failed chown matters only under root; otherwise the folders already belong to the user
        // the session runs as.
        if (::chown(native.constData(), account->pw_uid, account->pw_gid) != 0 && m_asOtherUser) {
            m_error = QStringLiteral("cannot hand %1 to %2").arg(path, m_user);
            return false;
        }
        ::chmod(native.constData(), 0700);
    }
    return true;
}

QStringList SwaySession::_asUser(const QString& program, const QStringList& arguments) const {
    QStringList command;
    if (m_asOtherUser)
        command << QStringLiteral("runuser") << QStringLiteral("-u") << m_user << QStringLiteral("--");
    // env -i drops everything inherited and the variables travel as arguments, so the result
    // reads: runuser -u NAME -- env -i KEY=value ... PROGRAM ARGUMENTS, or the same from env on
    // without another user. _startSway() looks for this "-i" to add variables of its own.
    command << QStringLiteral("env") << QStringLiteral("-i");
    const QProcessEnvironment env = environment();
    for (const QString& key : env.keys())
        command << key + QLatin1Char('=') + env.value(key);
    command << program << arguments;
    return command;
}

QProcessEnvironment SwaySession::environment() const {
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), homePath());
    env.insert(QStringLiteral("USER"), m_user);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimePath());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), homePath() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), homePath() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // No accessibility bridge or GSettings daemons: nothing may outlive the session.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    // The name is empty until _startSway() has found the socket, so sway itself starts without
    // WAYLAND_DISPLAY, while later commands get it.
    if (!m_socketName.isEmpty())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socketName);
    return env;
}

bool SwaySession::_startSway() {
    QStringList config = {QStringLiteral("output HEADLESS-1 resolution 1280x800"),
                          QStringLiteral("default_border none")};
    config << m_options.configLines;
    const QString configPath = homePath() + QStringLiteral("/.config/sway.conf");
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config.join(QLatin1Char('\n')).toUtf8() + '\n') < 0) {
        m_error = QStringLiteral("cannot write the sway configuration");
        return false;
    }
    // Closing flushes the buffered text, so that sway reads the complete file.
    file.close();
    // The test process wrote the file, so under root it belongs to root until it is handed over.
    if (m_asOtherUser) {
        const passwd* account = ::getpwnam(m_user.toLocal8Bit().constData());
        ::chown(QFile::encodeName(configPath).constData(), account->pw_uid, account->pw_gid);
    }

    QStringList command = _asUser(QStringLiteral("sway"), {QStringLiteral("--config"), configPath});
    // The headless backend, software rendering, and no real input devices.
    const int envAt = int(command.indexOf(QStringLiteral("-i"))) + 1;
    // envAt is the place right after env's -i: 6 with runuser (runuser, -u, name, --, env, -i), 2
    // without. Added here and not in environment(), these variables do not reach the commands of
    // run().
    command.insert(envAt, QStringLiteral("WLR_BACKENDS=headless"));
    command.insert(envAt, QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1"));
    command.insert(envAt, QStringLiteral("WLR_RENDERER=pixman"));
    m_sway = std::make_unique<QProcess>();
    m_sway->setStandardOutputFile(homePath() + QStringLiteral("/sway.log"));
    // Both streams share one log; Append keeps this second opening from truncating it.
    m_sway->setStandardErrorFile(homePath() + QStringLiteral("/sway.log"), QIODevice::Append);
    const QString program = command.takeFirst();
    m_sway->start(program, command);
    if (!m_sway->waitForStarted(5000)) {
        m_error = QStringLiteral("sway did not start");
        return false;
    }
    // The name of the socket is not known beforehand, so the runtime folder is watched for it. The
    // wait also ends when the process has exited, to fail at once instead of using up the whole
    // step timeout.
    const bool up = waitUntil(
        [&] {
            const QStringList sockets =
                QDir(runtimePath()).entryList({QStringLiteral("wayland-*")}, QDir::System | QDir::Files);
            // A lock file lies next to the socket, as wayland-1.lock does next to wayland-1, and
            // must not be taken for it.
            for (const QString& socket : sockets) {
                if (!socket.endsWith(QStringLiteral(".lock")))
                    m_socketName = socket;
            }
            return !m_socketName.isEmpty() || m_sway->state() == QProcess::NotRunning;
        },
        m_options.stepTimeout, 50ms);
    // A true result can also mean that the process exited, so the name is checked too. The end of
    // the log goes into the error text.
    if (!up || m_socketName.isEmpty()) {
        QFile log(homePath() + QStringLiteral("/sway.log"));
        log.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("sway made no Wayland socket: ") + QString::fromUtf8(log.readAll().right(2000));
        return false;
    }
    // A Wayland socket does not prove that the IPC socket answers yet, and exec() and the window
    // queries depend on that one. get_version asks without changing anything.
    if (!waitUntil(
            [&] {
                return swaymsg({QStringLiteral("-t"), QStringLiteral("get_version")}).ok();
            },
            m_options.stepTimeout, 100ms)) {
        m_error = QStringLiteral("sway does not answer on its IPC socket");
        return false;
    }
    return true;
}

void SwaySession::_stopAll() {
    // Has to equal the entry that environment() produces, since processesWith() compares whole
    // entries.
    const QByteArray marker = "XDG_RUNTIME_DIR=" + QFile::encodeName(runtimePath());
    // The programs of the session first, the compositor last.
    const qint64 swayPid = m_sway ? m_sway->processId() : 0;
    for (int signal : {SIGTERM, SIGKILL}) {
        // The list is read anew for each signal, so SIGKILL goes only to processes that still
        // carry the marker after the wait that follows SIGTERM.
        QList<pid_t> running = processesWith(marker);
        running.removeIf([&](pid_t pid) { return pid == swayPid; });
        for (const pid_t pid : running)
            ::kill(pid, signal);
        waitUntil([&] { return processesWith(marker).size() <= (swayPid ? 1 : 0); }, 2s, 50ms);
    }
    // m_sway is null when the constructor gave up before _startSway() created it.
    if (m_sway && m_sway->state() != QProcess::NotRunning) {
        m_sway->terminate();
        if (!m_sway->waitForFinished(3000)) {
            m_sway->kill();
            m_sway->waitForFinished(3000);
        }
    }
    // A last sweep for programs that still carry the marker, such as any that were started during
    // the waits above.
    for (const pid_t pid : processesWith(marker))
        ::kill(pid, SIGKILL);
}

SwaySession::Output SwaySession::run(const QString& program, const QStringList& arguments, const QByteArray& input,
                                     std::chrono::milliseconds timeout) const {
    // The defaults, finished false and exitCode -1, are what the caller gets when the program does
    // not start or is killed at the timeout, so ok() is false in both cases.
    Output output;
    QStringList command = _asUser(program, arguments);
    QProcess process;
    const QString first = command.takeFirst();
    process.start(first, command);
    if (!process.waitForStarted(5000))
        return output;
    if (!input.isEmpty())
        process.write(input);
    // Gives the program end of file once the input is written; one that reads its input to the end
    // would otherwise hang until the timeout.
    process.closeWriteChannel();
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        // If the process already ended during waitForStarted(), finished() has been emitted before
        // the connection existed, and only the timer would end the loop.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
    } else {
        process.waitForFinished(int(timeout.count()));
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
        output.err = process.readAllStandardError();
        return output;
    }
    output.finished = process.exitStatus() == QProcess::NormalExit;
    output.exitCode = process.exitCode();
    output.out = process.readAllStandardOutput();
    output.err = process.readAllStandardError();
    return output;
}

SwaySession::Output SwaySession::swaymsg(const QStringList& arguments) const {
    // swaymsg finds the IPC socket from SWAYSOCK, or by asking the runtime folder.
    const QStringList sockets =
        QDir(runtimePath()).entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System | QDir::Files);
    // environment() sets no SWAYSOCK, so the socket is named by option; as long as no such file
    // exists, the option is left out.
    QStringList withSocket;
    if (!sockets.isEmpty())
        withSocket << QStringLiteral("--socket") << runtimePath() + QLatin1Char('/') + sockets.first();
    return run(QStringLiteral("swaymsg"), withSocket + arguments, {}, 10s);
}

bool SwaySession::exec(const QString& commandLine) const {
    // Success means that sway accepted the command, not that the program started well or is still
    // running.
    return swaymsg({QStringLiteral("exec"), commandLine}).ok();
}

namespace {

// Walks the tree of get_tree depth first, tiled children before floating ones. The results gather
// in the two references, so the caller passes them in empty; focused stays empty when no window
// has the focus.
void collectViews(const QJsonObject& node, QStringList& appIds, QString& focused) {
    QString appId = node.value(QStringLiteral("app_id")).toString();
    // XWayland windows carry no app_id; their X11 class is used instead.
    if (appId.isEmpty() && node.contains(QStringLiteral("window_properties")))
        appId = node.value(QStringLiteral("window_properties")).toObject().value(QStringLiteral("class")).toString();
    const bool isView = node.value(QStringLiteral("type")).toString() == QStringLiteral("con") ||
                        node.value(QStringLiteral("type")).toString() == QStringLiteral("floating_con");
    // Containers that merely group others have the type con as well, so a pid is what marks a
    // window. A window without app_id and class still adds an empty string.
    if (isView && node.contains(QStringLiteral("pid"))) {
        appIds << appId;
        if (node.value(QStringLiteral("focused")).toBool())
            focused = appId;
    }
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
            collectViews(child.toObject(), appIds, focused);
    }
}

} // namespace

QStringList SwaySession::windowAppIds() const {
    QStringList appIds;
    QString focused;
    const Output tree = swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")});
    // Output that is not valid JSON gives an empty object, and so an empty list.
    collectViews(QJsonDocument::fromJson(tree.out).object(), appIds, focused);
    return appIds;
}

QString SwaySession::focusedAppId() const {
    QStringList appIds;
    QString focused;
    const Output tree = swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")});
    collectViews(QJsonDocument::fromJson(tree.out).object(), appIds, focused);
    return focused;
}

bool SwaySession::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                            std::chrono::milliseconds interval) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // The condition is tested before the clock, so even a zero timeout tests it. With a
        // timeout of 120 ms and an interval of 50 ms the tests come at about 0, 50, 100 and 150
        // ms, plus a final one because 150 >= 120; the call can thus overrun its timeout.
        if (condition())
            return true;
        if (clock.elapsed() >= timeout.count())
            return condition();
        pumpFor(interval);
    }
}
