#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (the session ending, `kill`), SIGINT and SIGHUP turned into a Qt
// signal on the event loop, so that the tray application ends the way its
// Quit item ends it: preferences written, the user's running programs ended,
// the clipboard put back. Without it the default action kills the process on
// the spot. One object at a time; the default actions come back when it goes.
// Where the system has no such signals it never emits.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};
