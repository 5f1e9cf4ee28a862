#pragma once

#include "app/desktop/single_instance_access.h"

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

// Keeps the tray application to one process per user and lets commands reach
// it. The first process listens on a local socket only its user can reach; a
// later start finds it there, asks it to show its full window and exits
// instead of adding a second tray icon and fighting over the global hotkeys.
// `tandry-text palette` and `tandry-text apply ID` ask it to do what its
// hotkeys do (see single_instance_protocol.h for the requests).
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // Answers whether a transform id is one the application knows.
    using TransformCheck = std::function<bool(const QString& transformId)>;

    // `socketPath` empty: the user's own place for it (instance_access::locateSocket).
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered and took the request to show its
    // window; this process should then exit. Otherwise this process becomes
    // the instance that listens (a stale socket of a crashed run is replaced).
    bool notifyRunningInstance();
    // Starts listening; false (logged) when the socket cannot be created, in
    // which case the application still runs, just without the guard.
    bool listen();

    // `apply` requests for ids the check refuses are answered with an error
    // and never announced. Without a check every well-formed id passes.
    void setTransformCheck(TransformCheck check) { m_transformCheck = std::move(check); }

    const QString& socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // Each is announced after the answer went out, so the client never waits
    // for what the request sets going.
    // A later start asked this instance to show its full window.
    void showRequested();
    // `tandry-text palette`: capture the selection and open the palette.
    void paletteRequested();
    // `tandry-text apply ID` for a transform the check knows.
    void applyRequested(const QString& transformId);
    // `tandry-text command add|remove` changed the stored commands.
    void reloadCommandsRequested();

private:
    void onNewConnection();
    void serve(QLocalSocket* socket);
    void readRequest(QLocalSocket* socket);

    QString m_socketPath;
    // Why there is no safe place for the socket, when there is none.
    QString m_locationError;
    QLocalServer* m_server = nullptr;
    TransformCheck m_transformCheck;
};
