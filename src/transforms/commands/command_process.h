#pragma once

#include "transforms/streaming/utf8_chunker.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <utility>

class QProcess;

// One program the user runs on a text, and how to run it.
struct CommandInvocation {
    QString program;          // a bare name is looked up on PATH; else a path (a relative one from workingDirectory)
    QStringList arguments;    // passed as they are: no shell ever parses them
    QString workingDirectory; // must exist; empty: this program's own current folder
    std::chrono::milliseconds timeout{10'000};           // zero or less: no time limit
    QList<std::pair<QString, QString>> extraEnvironment; // added to the user's own environment
    qsizetype outputLimit = 0; // UTF-16 code units; 0 = transform_limits::outputLimit(input size)
    QString displayName;       // how messages name the program (empty: program)
};

// Runs one user command on one text: the text goes to the program's standard
// input (UTF-8, then closed), its standard output is the result.
//
// Nothing happens before start(). Then output() carries the complete output
// so far after every piece read, followed by exactly one of finished() or
// failed(), once. The program runs in a process group of its own; whatever
// way the run ends, nothing of that group is left running:
// - the program exits: the rest of its group (background children) is asked
//   to end (TERM, KILL after kGrace);
// - a failure on our side (time-out, output too large or not UTF-8) and
//   cancel() end the group: TERM, then KILL after kGrace. That wait goes on
//   after this object is deleted;
// - deleting a run that is still going kills the group (KILL) at once.
//
// The result of finished() is the output with ONE trailing "\n" (or "\r\n")
// dropped when the input did not end with a newline: most programs end what
// they write with one (jq, pandoc, sed on a last line without one), and a
// word pasted back in place must not gain a line break. The output() events
// show the output as written.
//
// Failures: the program could not start (no such program or file, no
// permission, the working folder is missing), exited with a non-zero status or
// was ended by a signal (with the last lines of its standard error), ran past
// the time-out, wrote more than the output limit or wrote something that is
// not UTF-8. A program that exits without reading all its input is fine.
//
// Everything runs on the calling thread's event loop; nothing blocks it.
// A run may be deleted from a finished() or failed() slot; from an output()
// slot only with deleteLater() (the program's QProcess is emitting then).
class CommandProcess final : public QObject {
    Q_OBJECT
public:
    explicit CommandProcess(CommandInvocation invocation, QObject* parent = nullptr);
    ~CommandProcess() override;

    // Starts the program and hands it `utf8Input`. Once only. A program that
    // cannot start is reported through failed() from the event loop.
    void start(const QByteArray& utf8Input);
    // Ends the program's group (TERM, then KILL after kGrace); nothing is
    // emitted afterwards.
    void cancel();
    // True from start() until finished(), failed() or cancel().
    bool isRunning() const { return m_state == State::running; }

    static constexpr std::chrono::milliseconds kGrace{2000};

    // A time limit as messages show it: whole minutes when it is one ("2 min"),
    // else seconds ("90 s", "0.5 s").
    static QString durationText(std::chrono::milliseconds duration);

Q_SIGNALS:
    void output(const QString& wholeOutputSoFar);
    void finished(const QString& result);
    void failed(const QString& message);

private:
    enum class State { idle, running, done };

    QString name() const;
    // Why the program cannot start, checked before trying; empty when it may.
    QString startProblem(QString& executable) const;
    void launch(const QString& executable, const QByteArray& utf8Input);
    void readOutput();
    void readErrorOutput();
    void onProcessFinished(int exitCode, bool crashed);
    void onProcessError(int error);
    void onTimeout();
    // Ends the group and reports `message` (the run is over on our side).
    void failAndEndGroup(const QString& message);
    // Gives the program's group to a reaper that ends whatever still runs.
    void handOverProcess();
    void reportFailure(const QString& message);
    QString errorTail() const;

    CommandInvocation m_invocation;
    State m_state = State::idle;
    QProcess* m_process = nullptr;
    qint64 m_group = 0;
    QTimer m_timeout;
    Utf8Chunker m_chunker;
    QString m_output;
    qsizetype m_outputLimit = 0;
    bool m_inputEndsWithNewline = false;
    QByteArray m_errorTail; // the last bytes of standard error, bounded
};
