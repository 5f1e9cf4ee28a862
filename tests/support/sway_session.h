#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

class QProcess;

// A private Wayland desktop for tests: sway 1.7 on its headless backend
// (1280x800, software rendering, no input devices), with XWayland started on
// demand by sway itself. sway refuses to run as root, so under root the
// session runs as an unprivileged user made for the tests
// ("tandry-wayland-test", created once), with a fresh HOME and a private
// XDG_RUNTIME_DIR owned by that user; otherwise it runs as the current user.
//
// Programs run inside the session through `swaymsg exec`, which gives them
// sway's own environment (WAYLAND_DISPLAY, DISPLAY for XWayland), as a user's
// `exec` lines and key bindings do. The destructor ends every process that
// carries this session's XDG_RUNTIME_DIR, sway last, and removes its folders.
class SwaySession {
public:
    struct Options {
        // Extra lines for sway's configuration (key bindings, window rules).
        QStringList configLines;
        std::chrono::milliseconds stepTimeout{20000};
    };

    struct Output {
        bool finished = false;
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
        bool ok() const { return finished && exitCode == 0; }
    };

    explicit SwaySession(Options options);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    bool isRunning() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // The user the session runs as, and its folders.
    QString user() const { return m_user; }
    QString homePath() const;
    QString runtimePath() const;
    // The compositor's socket, an absolute path (what WAYLAND_DISPLAY may hold).
    QString waylandSocket() const;

    // The environment of programs run in the session from outside sway: the
    // session's HOME, XDG folders, XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
    QProcessEnvironment environment() const;

    // Runs a short command as the session's user in its environment and waits
    // for it, keeping the event loop running.
    Output run(const QString& program, const QStringList& arguments, const QByteArray& input = QByteArray(),
               std::chrono::milliseconds timeout = std::chrono::milliseconds(15000)) const;
    // Runs `swaymsg ARGUMENTS` in the session.
    Output swaymsg(const QStringList& arguments) const;
    // Starts a command line through sway (`swaymsg exec`); it runs in the
    // session until the session ends.
    bool exec(const QString& commandLine) const;
    // The app ids of the windows sway shows, and the focused one ("" for none).
    QStringList windowAppIds() const;
    QString focusedAppId() const;

    // A path writable by the session's user (its HOME holds it).
    QString userFile(const QString& name) const;

    static bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(50));

    // The programs the session needs that are not installed; empty when all are.
    static QStringList missingTools();

private:
    bool _prepareUser();
    bool _startSway();
    void _stopAll();
    QStringList _asUser(const QString& program, const QStringList& arguments) const;

    Options m_options;
    struct Folders;
    std::unique_ptr<Folders> m_folders;
    std::unique_ptr<QProcess> m_sway;
    QString m_user;
    bool m_asOtherUser = false;
    QString m_socketName;
    QString m_error;
};
