#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QProcess;

// A private X11 desktop for tests that need a real X server: Xvfb on a free
// display (1920x1080x24, no TCP), its own D-Bus session bus (dbus-launch), a
// fresh HOME and XDG_RUNTIME_DIR, and optionally the openbox window manager,
// the trayer tray host and a foreign application.
//
// Everything is started in the constructor; isRunning() tells whether it all
// came up (error() says what did not). The destructor stops exactly the
// processes this object started, newest first, and removes its folders.
//
// It works before any application object exists (waits then simply block),
// which is how a test starts it before its QApplication. Typical use in a
// test's own main():
//
//     X11Session session({.windowManager = true, .foreignApp = {"mousepad"}});
//     if (session.isRunning()) session.exportToProcess();
//     QApplication app(argc, argv);   // now connects to the session's display
//
// Once an application object exists, waiting (start-up, run()) spins a local
// event loop rather than blocking the thread, because this process may own
// the clipboard a tool asks for.
class X11Session {
public:
    struct Options {
        // openbox; waited for until it announces _NET_SUPPORTING_WM_CHECK.
        bool windowManager = true;
        // trayer docked at the bottom right; waited for until its window shows.
        bool trayHost = false;
        // A program and its arguments to start once the desktop is up (empty
        // for none), and the WM_CLASS of the window to wait for (defaults to
        // the program's file name).
        QStringList foreignApp;
        QString foreignAppWindowClass;
        // How long each step of the start-up may take.
        std::chrono::milliseconds stepTimeout{20000};
    };

    struct Output {
        bool finished = false; // false: could not start, or timed out and was killed
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
        bool ok() const { return finished && exitCode == 0; }
    };

    explicit X11Session(Options options);
    X11Session() : X11Session(Options()) {}
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool isRunning() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // ":N".
    QString display() const { return m_display; }
    QString homePath() const;
    QString runtimePath() const;
    QString busAddress() const { return m_busAddress; }
    // Window id of the foreign application's window (decimal), empty if none.
    QString foreignAppWindow() const { return m_foreignAppWindow; }

    // The environment the session's programs run in: this process's own, with
    // DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME, XDG_RUNTIME_DIR and the XDG
    // folders pointed into the session, accessibility bridge, GSettings and
    // GVfs daemons off (nothing may outlive the session).
    QProcessEnvironment environment() const;

    // Points this process at the session: DISPLAY, DBUS_SESSION_BUS_ADDRESS,
    // XDG_RUNTIME_DIR, and QT_QPA_PLATFORM=xcb. HOME and the XDG folders stay
    // as they are (tests keep their own profile).
    void exportToProcess() const;

    // Runs a short command in the session (xdotool, xclip, xprop) with the
    // given standard input and waits for it, keeping the event loop running.
    Output run(const QString& program, const QStringList& arguments, const QByteArray& input = QByteArray(),
               std::chrono::milliseconds timeout = std::chrono::milliseconds(15000)) const;

    // Starts a long-running program in the session; it is stopped with the
    // session. Answers false when it could not be started.
    bool start(const QString& program, const QStringList& arguments);

    // Checks the condition every interval until it holds or the time is up,
    // keeping the event loop running in between. Answers the last result.
    static bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(50));

    // The programs these options need that are not installed; empty when all are.
    static QStringList missingTools(const Options& options);

private:
    bool _startServer();
    bool _startBus();
    bool _startWindowManager();
    bool _startTrayHost();
    bool _startForeignApp();
    void _stopAll();

    struct Folders;
    Options m_options;
    std::unique_ptr<Folders> m_folders;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    qint64 m_busDaemonPid = 0;
    QString m_display;
    QString m_busAddress;
    QString m_foreignAppWindow;
    QString m_error;
};
