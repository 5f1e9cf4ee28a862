#include "transforms/commands/command_process.h"

#include "platform/child_process_group.h"
#include "transforms/streaming/utf8_text.h"
#include "transforms/transform_limits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <string_view>

namespace {

// Standard error is read all the time so that the program never blocks on a
// full pipe, but only its end is kept for the failure message.
constexpr qsizetype kErrorTailBytes = 8192;
constexpr qsizetype kErrorTailLines = 10;
constexpr qsizetype kErrorTailChars = 2000;

// How often a reaper looks whether the group has ended before the grace is up.
constexpr std::chrono::milliseconds kReaperPoll{50};
// The longest wait for a program that was sent KILL (it cannot ignore that).
constexpr int kKilledWaitMs = 1000;

// The limit counts UTF-16 code units; for the ordinary texts that programs
// write one unit is one byte, so it is shown as a size.
QString limitText(qsizetype units) {
    constexpr qsizetype kMega = qsizetype(1) << 20;
    constexpr qsizetype kKilo = qsizetype(1) << 10;
    if (units >= kMega)
        return CommandProcess::tr("%1 MB").arg((units + kMega - 1) / kMega);
    if (units >= kKilo)
        return CommandProcess::tr("%1 KB").arg((units + kKilo - 1) / kKilo);
    return CommandProcess::tr("%1 characters").arg(units);
}

bool looksLikePath(const QString& program) {
    return program.contains(QLatin1Char('/')) || program.contains(QDir::separator());
}

// Ends what is left of a program's group once the run is over on our side:
// TERM at once, KILL to whatever still runs after the grace, then a short wait
// for the leader and it deletes itself. It owns the QProcess and outlives the
// CommandProcess that handed it over (a run is deleted right after cancel()).
// It ends sooner when the whole group is gone before the grace is up.
class GroupReaper final : public QObject {
public:
    GroupReaper(QProcess* process, qint64 group) : m_process(process), m_group(group) {
        // Whatever is left when the application goes away is killed then.
        QCoreApplication* application = QCoreApplication::instance();
        if (application && application->thread() == QThread::currentThread())
            setParent(application);
        m_process->setParent(this);
        // Output nobody reads any more is dropped as it comes instead of piling up.
        m_process->closeReadChannel(QProcess::StandardOutput);
        m_process->closeReadChannel(QProcess::StandardError);
        child_process_group::terminateGroup(m_group, m_process);
        connect(&m_poll, &QTimer::timeout, this, &GroupReaper::finishIfGroupEnded);
        m_poll.start(kReaperPoll);
        QTimer::singleShot(CommandProcess::kGrace, this, &GroupReaper::killRest);
    }

    ~GroupReaper() override {
        if (m_done)
            return;
        child_process_group::killGroup(m_group, m_process);
        m_process->waitForFinished(kKilledWaitMs);
    }

private:
    void finishIfGroupEnded() {
        if (m_process->state() == QProcess::NotRunning && !child_process_group::isGroupAlive(m_group, m_process))
            finish();
    }

    void killRest() {
        if (m_done)
            return;
        child_process_group::killGroup(m_group, m_process);
        m_process->waitForFinished(kKilledWaitMs);
        finish();
    }

    void finish() {
        m_done = true;
        m_poll.stop();
        deleteLater();
    }

    QProcess* m_process;
    qint64 m_group;
    QTimer m_poll;
    bool m_done = false;
};

} // namespace

CommandProcess::CommandProcess(CommandInvocation invocation, QObject* parent)
    : QObject(parent), m_invocation(std::move(invocation)) {
    m_timeout.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the message names the limit.
    m_timeout.setTimerType(Qt::PreciseTimer);
    connect(&m_timeout, &QTimer::timeout, this, &CommandProcess::onTimeout);
}

CommandProcess::~CommandProcess() {
    if (!m_process)
        return;
    disconnect(m_process, nullptr, this, nullptr);
    child_process_group::killGroup(m_group, m_process);
    if (m_process->state() != QProcess::NotRunning)
        m_process->waitForFinished(kKilledWaitMs);
}

void CommandProcess::start(const QByteArray& utf8Input) {
    if (m_state != State::idle)
        return;
    m_state = State::running;
    m_outputLimit =
        m_invocation.outputLimit > 0 ? m_invocation.outputLimit : transform_limits::outputLimit(utf8Input.size());
    m_inputEndsWithNewline = utf8Input.endsWith('\n');

    QString executable;
    const QString problem = startProblem(executable);
    if (!problem.isEmpty()) {
        QTimer::singleShot(0, this, [this, problem] {
            if (m_state == State::running)
                reportFailure(problem);
        });
        return;
    }
    launch(executable, utf8Input);
}

void CommandProcess::cancel() {
    if (m_state != State::running)
        return;
    m_state = State::done;
    m_timeout.stop();
    if (m_process)
        handOverProcess();
}

QString CommandProcess::durationText(std::chrono::milliseconds duration) {
    const qint64 ms = duration.count();
    if (ms > 0 && ms % 60'000 == 0)
        return tr("%1 min").arg(ms / 60'000);
    if (ms % 1000 == 0)
        return tr("%1 s").arg(ms / 1000);
    return tr("%1 s").arg(QString::number(double(ms) / 1000.0));
}

QString CommandProcess::name() const {
    return m_invocation.displayName.isEmpty() ? m_invocation.program : m_invocation.displayName;
}

QString CommandProcess::startProblem(QString& executable) const {
    const QString& folder = m_invocation.workingDirectory;
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        return tr("The working folder %1 does not exist").arg(folder);

    const QString& program = m_invocation.program;
    if (!looksLikePath(program)) {
        executable = program.isEmpty() ? QString() : QStandardPaths::findExecutable(program);
        if (executable.isEmpty())
            return tr("Could not start %1: no such program").arg(name());
        return {};
    }
    const QFileInfo file(folder.isEmpty() ? QDir::current().absoluteFilePath(program)
                                          : QDir(folder).absoluteFilePath(program));
    if (!file.exists())
        return tr("Could not start %1: no such file").arg(name());
    if (file.isDir() || !file.isExecutable())
        return tr("Could not start %1: permission denied").arg(name());
    executable = file.absoluteFilePath();
    return {};
}

void CommandProcess::launch(const QString& executable, const QByteArray& utf8Input) {
    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(executable);
    process->setArguments(m_invocation.arguments);
    if (!m_invocation.workingDirectory.isEmpty())
        process->setWorkingDirectory(m_invocation.workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [key, value] : m_invocation.extraEnvironment)
        environment.insert(key, value);
    process->setProcessEnvironment(environment);
    child_process_group::startInOwnGroup(*process);

    connect(process, &QProcess::started, this, [process, utf8Input] {
        // A program that exits without reading all of this is no failure:
        // the write then ends with EPIPE (QProcess::WriteError), never SIGPIPE.
        process->write(utf8Input);
        process->closeWriteChannel();
    });
    connect(process, &QProcess::readyReadStandardOutput, this, &CommandProcess::readOutput);
    connect(process, &QProcess::readyReadStandardError, this, &CommandProcess::readErrorOutput);
    connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        onProcessFinished(exitCode, status == QProcess::CrashExit);
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) { onProcessError(error); });

    if (m_invocation.timeout.count() > 0)
        m_timeout.start(m_invocation.timeout);
    const QPointer<CommandProcess> alive(this);
    process->start();
    if (alive && m_process == process)
        m_group = child_process_group::groupAfterStart(*process);
}

void CommandProcess::readOutput() {
    if (m_state != State::running || !m_process)
        return;
    const QByteArray bytes = m_process->readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    const qsizetype before = m_output.size();
    const bool valid = m_chunker.feed(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                      [this](std::string_view run) { utf8_text::appendDecoded(m_output, run); });
    // One read holds at most what the pipe held, so checking after it keeps
    // the memory bounded just as well.
    if (m_output.size() > m_outputLimit)
        return failAndEndGroup(tr("%1 wrote more output than the limit of %2").arg(name(), limitText(m_outputLimit)));
    if (!valid)
        return failAndEndGroup(tr("%1 wrote output that is not valid UTF-8").arg(name()));
    if (m_output.size() != before)
        Q_EMIT output(m_output);
}

void CommandProcess::readErrorOutput() {
    if (!m_process)
        return;
    m_errorTail += m_process->readAllStandardError();
    if (m_errorTail.size() > kErrorTailBytes)
        m_errorTail.remove(0, m_errorTail.size() - kErrorTailBytes);
}

void CommandProcess::onProcessFinished(int exitCode, bool crashed) {
    if (m_state != State::running)
        return;
    const QPointer<CommandProcess> alive(this);
    readOutput(); // what the last read left in the pipe
    if (!alive || m_state != State::running)
        return;
    readErrorOutput();
    if (!m_chunker.endsCleanly())
        return failAndEndGroup(tr("%1 wrote output that is not valid UTF-8").arg(name()));

    m_timeout.stop();
    handOverProcess(); // background children it left behind are ended too
    m_state = State::done;

    QString failure;
    if (crashed)
        failure = tr("%1 was ended by a signal").arg(name());
    else if (exitCode != 0)
        failure = tr("%1 failed with exit status %2").arg(name()).arg(exitCode);
    if (!failure.isEmpty()) {
        const QString tail = errorTail();
        if (!tail.isEmpty())
            failure += QStringLiteral(":\n") + tail;
        Q_EMIT failed(failure);
        return;
    }

    QString result = std::move(m_output);
    m_output.clear();
    if (!m_inputEndsWithNewline) {
        if (result.endsWith(QLatin1String("\r\n")))
            result.chop(2);
        else if (result.endsWith(QLatin1Char('\n')))
            result.chop(1);
    }
    Q_EMIT finished(result);
}

void CommandProcess::onProcessError(int error) {
    // A write error means the program exited without reading all its input,
    // which is fine; a crash and the rest arrive through finished().
    if (m_state != State::running || error != QProcess::FailedToStart || !m_process)
        return;
    const QString reason = m_process->errorString();
    disconnect(m_process, nullptr, this, nullptr);
    m_process->deleteLater();
    m_process = nullptr;
    reportFailure(tr("Could not start %1: %2").arg(name(), reason));
}

void CommandProcess::onTimeout() {
    if (m_state != State::running)
        return;
    failAndEndGroup(tr("%1 did not finish within %2 and was stopped").arg(name(), durationText(m_invocation.timeout)));
}

void CommandProcess::failAndEndGroup(const QString& message) {
    if (m_process)
        handOverProcess();
    reportFailure(message);
}

void CommandProcess::handOverProcess() {
    QProcess* process = m_process;
    m_process = nullptr;
    disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning && !child_process_group::isGroupAlive(m_group, process)) {
        process->deleteLater();
        return;
    }
    process->setParent(nullptr);
    new GroupReaper(process, m_group);
}

void CommandProcess::reportFailure(const QString& message) {
    m_state = State::done;
    m_timeout.stop();
    Q_EMIT failed(message);
}

QString CommandProcess::errorTail() const {
    // Lenient: a broken sequence (or the one cut at the front of the tail)
    // becomes U+FFFD rather than hiding the message.
    QStringList lines = QString::fromUtf8(m_errorTail).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    if (lines.size() > kErrorTailLines)
        lines.remove(0, lines.size() - kErrorTailLines);
    QString tail = lines.join(QLatin1Char('\n'));
    if (tail.size() > kErrorTailChars) {
        // The cut is marked with "…", which counts towards the limit.
        tail.remove(0, tail.size() - (kErrorTailChars - 1));
        if (tail.front().isLowSurrogate())
            tail.remove(0, 1);
        tail.prepend(QChar(0x2026));
    }
    return tail;
}
