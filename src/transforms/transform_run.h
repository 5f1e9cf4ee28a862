#pragma once

#include "core/models/transform_definition.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class AiAgent;
class CommandProcess;
class TransformRunContext;

// Why a transform run failed. `text()` is what views, the headless runner and
// the command line show.
struct TransformError {
    enum class Kind {
        missingApiKey, // the provider needs a key and none is stored
        unsupported,   // the model answered that it cannot do this transform
        badState,      // nothing configured to run with (no model for the tier)
        failure,       // anything else: provider, network, reference file, usage recording
    };
    Kind kind = Kind::failure;
    QString message;

    static const QString kMissingApiKeyText;
    static const QString kUnsupportedText;

    static TransformError missingApiKey() { return {Kind::missingApiKey, kMissingApiKeyText}; }
    static TransformError unsupported() { return {Kind::unsupported, kUnsupportedText}; }
    static TransformError badState(QString message) { return {Kind::badState, std::move(message)}; }
    static TransformError failure(QString message) { return {Kind::failure, std::move(message)}; }

    // The message; a bad state reads "Bad state: <message>".
    QString text() const;
    bool operator==(const TransformError&) const = default;
};

// One run of one transform on one text: a stream of "whole output so far"
// events. Nothing happens before start(); then output() carries the complete
// output after every piece (the last one is the result), followed by exactly
// one of finished() or failed(). cancel() stops the run, aborts its HTTP
// request or ends its program; nothing is emitted after it. Made by TransformExecutor::execute.
class TransformRun final : public QObject {
    Q_OBJECT
public:
    ~TransformRun() override;

    const TransformDefinition& definition() const { return m_definition; }
    const QString& outputSoFar() const { return m_output; }
    bool isRunning() const { return m_running; }
    // True when a local transform's output is its failure message (an
    // "[Error: …]" text). Views show it like any output; the command line
    // reports it as a failure. AI runs fail through failed() instead.
    bool outputIsFailure() const { return m_localResult && m_localResult->failed; }

    // Begins the run. A local transform's single event and finished() are
    // emitted before start() returns.
    void start();
    void cancel();

Q_SIGNALS:
    void output(const QString& wholeOutputSoFar);
    void finished();
    void failed(const TransformError& error);

private:
    friend class TransformExecutor;
    TransformRun(TransformRunContext& context, TransformDefinition definition, QString input,
                 std::optional<QString> argument, std::optional<LocalResult> localResult, QObject* parent);

    QCoro::Task<> runAi();
    void runCommand();
    void onChunk(const QString& chunk);
    void onAgentFinished();
    void finishWith(const std::optional<TransformError>& error);

    TransformRunContext& m_context;
    TransformDefinition m_definition;
    QString m_input;
    std::optional<QString> m_argument;
    std::optional<LocalResult> m_localResult;
    QString m_output;
    AiAgent* m_agent = nullptr;
    CommandProcess* m_process = nullptr;
    bool m_started = false;
    bool m_running = false;
};
