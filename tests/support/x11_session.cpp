/*
 * Builds an X11 desktop out of separate processes and ends them again. The constructor starts
 * server, bus, window manager, tray host and foreign app in this order and stops at the first
 * failure, whose text lands in m_error. m_display and m_busAddress are filled in on the way and
 * read by environment(), so a program gets what was known when it was started. Lasting programs
 * are kept in m_processes, which _stopAll() walks backwards; short queries go through run(), and
 * waitUntil() repeats them until a step has taken effect.
 */
#include "x11_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

using namespace std::chrono_literals;

struct X11Session::Folders {
    QTemporaryDir base;
};

namespace {

// Lets about the given time pass: with an application object its event loop
// keeps running meanwhile; before one exists there is nothing to serve.
void pumpFor(std::chrono::milliseconds time) {
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(time.count()));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// The file name without its folders: a command line of "/usr/bin/xterm", "-hold" gives "xterm".
QString programOf(const QStringList& commandLine) {
    return commandLine.isEmpty() ? QString() : QFileInfo(commandLine.first()).fileName();
}

} // namespace

X11Session::X11Session(Options options) : m_options(std::move(options)), m_folders(std::make_unique<Folders>()) {
    const QStringList missing = missingTools(m_options);
    if (!missing.isEmpty()) {
        m_error = QStringLiteral("missing programs: ") + missing.join(QStringLiteral(", "));
        return;
    }
    if (!m_folders->base.isValid() || !QDir(m_folders->base.path()).mkpath(QStringLiteral("home/.config")) ||
        !QDir(m_folders->base.path()).mkpath(QStringLiteral("runtime"))) {
        m_error = QStringLiteral("cannot create the session folders");
        return;
    }
    // XDG_RUNTIME_DIR must be private to its user, or programs refuse it.
    QFile::setPermissions(runtimePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A part that is not wanted counts as started, since || then skips its call. The server comes
    // first because everything after it needs m_display.
    const bool started = _startServer() && _startBus() && (!m_options.windowManager || _startWindowManager()) &&
                         (!m_options.trayHost || _startTrayHost()) &&
                         (m_options.foreignApp.isEmpty() || _startForeignApp());
    if (!started && m_error.isEmpty())
        m_error = QStringLiteral("the session did not start");
}

X11Session::~X11Session() {
    // The body runs before the members are destroyed, so the session's folders still exist while
    // its programs shut down.
    _stopAll();
}

QString X11Session::homePath() const {
    return m_folders->base.path() + QStringLiteral("/home");
}

QString X11Session::runtimePath() const {
    return m_folders->base.path() + QStringLiteral("/runtime");
}

QStringList X11Session::missingTools(const Options& options) {
    QStringList needed = {QStringLiteral("Xvfb"), QStringLiteral("xdpyinfo"), QStringLiteral("dbus-launch"),
                          QStringLiteral("xdotool")};
    if (options.windowManager)
        needed << QStringLiteral("openbox") << QStringLiteral("xprop");
    if (options.trayHost)
        needed << QStringLiteral("trayer");
    if (!options.foreignApp.isEmpty())
        needed << options.foreignApp.first();
    QStringList missing;
    for (const QString& program : needed) {
        // findExecutable() searches PATH for a bare name; the second test also accepts a path
        // relative to the working folder, which foreignApp may hold.
        if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable())
            missing << program;
    }
    return missing;
}

QProcessEnvironment X11Session::environment() const {
    // Starts from the test process's own environment, so whatever is not replaced below, PATH for
    // one, passes through.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // While m_display and m_busAddress are still empty, as at the start of the server, inherited
    // values stay in place.
    if (!m_display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), m_display);
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    env.insert(QStringLiteral("HOME"), homePath());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimePath());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), homePath() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), homePath() + QStringLiteral("/.cache"));
    // Holds programs to this X server: Qt is told to use xcb, and without WAYLAND_DISPLAY no
    // toolkit finds its way to the Wayland desktop the tests may have been started from.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Bus-activated helpers (accessibility bridge, dconf, GVfs) would outlive
    // the session as processes nobody here started; keep them from starting.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
    return env;
}

// Changes the test process itself, so it has to run after the session is up and before a
// QGuiApplication is made, which reads DISPLAY and QT_QPA_PLATFORM when it is constructed. HOME
// and the other XDG folders stay as they were.
void X11Session::exportToProcess() const {
    qputenv("DISPLAY", m_display.toUtf8());
    if (!m_busAddress.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtimePath().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
}

X11Session::Output X11Session::run(const QString& program, const QStringList& arguments, const QByteArray& input,
                                   std::chrono::milliseconds timeout) const {
    Output output;
    QProcess process;
    // Built anew for each call, so the queries in _startServer() already carry the display that
    // was announced a moment before.
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return output;
    if (!input.isEmpty())
        process.write(input);
    // Without end of file on its input, a program that reads to the end would run into the
    // timeout.
    process.closeWriteChannel();

    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        // A process that ended before the connection was made emits no second finished(); entering
        // the loop would then waste the whole timeout.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
    } else {
        process.waitForFinished(static_cast<int>(timeout.count()));
    }
    // The time ran out. The wait after kill() collects the child before its QProcess is destroyed,
    // and finished is not set on this path.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
        output.err = process.readAllStandardError();
        return output;
    }
    // A program ended by a signal reports CrashExit, and its exit code then means nothing.
    output.finished = process.exitStatus() == QProcess::NormalExit;
    output.exitCode = process.exitCode();
    output.out = process.readAllStandardOutput();
    output.err = process.readAllStandardError();
    return output;
}

bool X11Session::start(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    // Nobody reads the output of these lasting programs, and through pipes it would pile up in the
    // QProcess for as long as the session lives.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments);
    if (!process->waitForStarted(5000))
        return false;
    // Only programs that did start are added, at the end, so after a true result
    // m_processes.back() is the new one; _startWindowManager() relies on this.
    m_processes.push_back(std::move(process));
    return true;
}

bool X11Session::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                           std::chrono::milliseconds interval) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // Tested before the first pause and once more after the deadline, so a condition that
        // comes true during the last pause still counts.
        if (condition())
            return true;
        if (clock.elapsed() >= timeout.count())
            return condition();
        pumpFor(interval);
    }
}

bool X11Session::_startServer() {
    // start() is no use here: it discards standard output, on which the server announces its
    // display number.
    auto server = std::make_unique<QProcess>();
    server->setProcessEnvironment(environment());
    server->setStandardErrorFile(QProcess::nullDevice());
    // -displayfd lets the server pick a free display itself and write its
    // number once it accepts connections: no race with other sessions.
    server->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server->waitForStarted(5000)) {
        m_error = QStringLiteral("Xvfb did not start");
        return false;
    }
    // The pointer stays valid after the move, since only the ownership changes. The server is
    // listed before it has proved itself, so that _stopAll() ends it even if a later check fails.
    QProcess* raw = server.get();
    m_processes.push_back(std::move(server));

    QByteArray announced;
    const bool gotDisplay = waitUntil(
        [&] {
            // Reads the pipe directly, which also works before an application object exists, when
            // pumpFor() runs no event loop.
            raw->waitForReadyRead(10);
            // The number may come in pieces; it is complete only with the newline.
            announced += raw->readAllStandardOutput();
            return announced.contains('\n') || raw->state() == QProcess::NotRunning;
        },
        m_options.stepTimeout, 20ms);
    // From "99\n" this makes "99", and m_display becomes ":99". A server that exits without a word
    // also ends the wait with true, hence the check for an empty number.
    const QByteArray number = announced.trimmed();
    if (!gotDisplay || number.isEmpty()) {
        m_error = QStringLiteral("Xvfb announced no display");
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number);

    // Proves that a client can really connect before any other is started. The 5 s bound a single
    // try, so one that hangs does not block the loop for longer.
    if (!waitUntil([&] { return run(QStringLiteral("xdpyinfo"), {}, {}, 5s).ok(); }, m_options.stepTimeout, 100ms)) {
        m_error = QStringLiteral("display %1 does not answer xdpyinfo").arg(m_display);
        return false;
    }
    return true;
}

bool X11Session::_startBus() {
    const Output launched = run(QStringLiteral("dbus-launch"), {QStringLiteral("--sh-syntax")}, {}, 10s);
    const QString text = QString::fromUtf8(launched.out);
    // The output is a list of shell assignments: DBUS_SESSION_BUS_ADDRESS='unix:path=/tmp/a'
    // yields unix:path=/tmp/a, and DBUS_SESSION_BUS_PID=4711 yields 4711. Both are required, the
    // address for clients and the pid for _stopAll().
    const auto address = QRegularExpression(QStringLiteral("DBUS_SESSION_BUS_ADDRESS='([^']*)'")).match(text);
    const auto pid = QRegularExpression(QStringLiteral("DBUS_SESSION_BUS_PID=(\\d+)")).match(text);
    if (!launched.ok() || !address.hasMatch() || !pid.hasMatch()) {
        m_error = QStringLiteral("dbus-launch failed: ") + QString::fromUtf8(launched.err);
        return false;
    }
    m_busAddress = address.captured(1);
    m_busDaemonPid = pid.captured(1).toLongLong();
    return true;
}

bool X11Session::_startWindowManager() {
    // Openbox now and then exits right after starting on a brand-new server
    // (about one start in ten here); a fresh attempt then comes up normally.
    constexpr int kAttempts = 3;
    // The attempts share one step timeout: of 9 s, each of the three would get 3 s.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")})) {
            m_error = QStringLiteral("openbox did not start");
            return false;
        }
        // The entry start() has just appended. Those of failed attempts stay in the list as
        // finished processes, which _stopAll() skips.
        QProcess* openbox = m_processes.back().get();
        const bool announced = waitUntil(
            [&] {
                if (openbox->state() == QProcess::NotRunning)
                    return true; // stop waiting: it is gone
                // A window manager that follows the EWMH standard sets this property on the root
                // window. The text is checked besides the exit code, because xprop names a window
                // id only when the property is there.
                const Output check =
                    run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
                return check.ok() && check.out.contains("window id");
            },
            m_options.stepTimeout / kAttempts, 100ms);
        // The wait also returns true when openbox has exited, so its state decides.
        if (announced && openbox->state() != QProcess::NotRunning)
            return true;
        // One that lives but stays silent has to go before the next attempt, because an X screen
        // accepts only one window manager at a time.
        if (openbox->state() != QProcess::NotRunning) {
            openbox->kill();
            openbox->waitForFinished(2000);
        }
    }
    m_error = QStringLiteral("openbox did not announce itself");
    return false;
}

bool X11Session::_startTrayHost() {
    if (!start(QStringLiteral("trayer"),
               {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                QStringLiteral("32"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                QStringLiteral("--SetPartialStrut"), QStringLiteral("true")})) {
        m_error = QStringLiteral("trayer did not start");
        return false;
    }
    // The tray is usable once some client owns the system-tray selection.
    const bool owned = waitUntil(
        [&] {
            // What is polled is a window of the class trayer: xdotool prints the ids of matching
            // windows, so empty output means that there is none yet.
            const Output check = run(QStringLiteral("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")});
            return check.ok() && !check.out.trimmed().isEmpty();
        },
        m_options.stepTimeout, 100ms);
    if (!owned)
        m_error = QStringLiteral("trayer showed no window");
    return owned;
}

bool X11Session::_startForeignApp() {
    const QString program = m_options.foreignApp.first();
    if (!start(program, m_options.foreignApp.mid(1))) {
        m_error = program + QStringLiteral(" did not start");
        return false;
    }
    // xdotool reads the class as a regular expression, so special characters in it count as such.
    const QString windowClass =
        m_options.foreignAppWindowClass.isEmpty() ? programOf(m_options.foreignApp) : m_options.foreignAppWindowClass;
    const bool shown = waitUntil(
        [&] {
            const Output check =
                run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--class"), windowClass});
            if (!check.ok())
                return false;
            // One id stands on each line: "101\n102\n" splits into 101 and 102, and the last, 102,
            // is kept. Empty output still gives a list with one empty item, so last() is valid and
            // the polling goes on.
            const QList<QByteArray> ids = check.out.trimmed().split('\n');
            m_foreignAppWindow = QString::fromLatin1(ids.last().trimmed());
            return !m_foreignAppWindow.isEmpty();
        },
        m_options.stepTimeout, 100ms);
    if (!shown)
        m_error = program + QStringLiteral(" showed no window of class ") + windowClass;
    return shown;
}

void X11Session::_stopAll() {
    // Newest first: clients before the window manager, everything before the server.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        QProcess& process = **it;
        if (process.state() == QProcess::NotRunning)
            continue;
        process.terminate();
        // Three seconds to end in order, then SIGKILL; the second wait collects the child before
        // clear() deletes its QProcess.
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    m_processes.clear();
    // The bus daemon was forked away by dbus-launch; it is ours by the PID it reported.
    if (m_busDaemonPid > 0) {
        ::kill(static_cast<pid_t>(m_busDaemonPid), SIGTERM);
        // Cleared so that another call cannot signal a pid that the system may have given to a
        // different process since.
        m_busDaemonPid = 0;
    }
}
