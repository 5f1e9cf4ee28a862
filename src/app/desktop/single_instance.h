#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Keeps the tray application to one process per user. The first process
// listens on a per-user local socket; a later start finds it there, asks it
// to show its full window and exits instead of adding a second tray icon and
// fighting over the global hotkeys.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `socketPath` empty: "tandry-text.sock" in the per-user runtime folder
    // (XDG_RUNTIME_DIR), which only this user can reach.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered and took the request to show its
    // window; this process should then exit. Otherwise this process becomes
    // the instance that listens (a stale socket of a crashed run is replaced).
    bool notifyRunningInstance();
    // Starts listening; false (logged) when the socket cannot be created, in
    // which case the application still runs, just without the guard.
    bool listen();

    const QString& socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // A later start asked this instance to show its full window.
    void showRequested();

private:
    void onNewConnection();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
