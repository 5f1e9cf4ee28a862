/*
 * Carries one transform from start() to its closing signal along one of three paths: a local
 * result computed beforehand, a user command in a child process, or a streamed AI request. The
 * paths share m_output, which holds the whole output so far, and m_running, which gates the
 * signals. Cancelling or finishing clears m_running, and late events from the agent, the process
 * or a resumed coroutine are then ignored. Normal endings and errors meet in finishWith().
 */
#include "transforms/transform_run.h"

#include "ai/ai_agent.h"
#include "ai/ai_provider.h"
#include "ai/keys/api_key_store.h"
#include "ai/model_config.h"
#include "transforms/commands/command_process.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_run_context.h"

#include <QPointer>

namespace {

// What the translation prompts ask a model to answer when it cannot render
// the text; recognised after any transform.
const QString kUnsupportedMarker = QStringLiteral("__UNSUPPORTED__");

} // namespace

const QString TransformError::kMissingApiKeyText =
    QStringLiteral("No AI provider API key set. Add one in Settings to use AI transforms.");
const QString TransformError::kUnsupportedText =
    QStringLiteral("The selected model couldn't complete this transform — it may not support that language. Try a "
                   "different model or provider in Settings.");

QString TransformError::text() const {
    if (kind == Kind::badState)
        return QStringLiteral("Bad state: ") + message;
    return message;
}

TransformRun::TransformRun(TransformRunContext& context, TransformDefinition definition, QString input,
                           std::optional<QString> argument, std::optional<LocalResult> localResult, QObject* parent)
    : QObject(parent), m_context(context), m_definition(std::move(definition)), m_input(std::move(input)),
      m_argument(std::move(argument)), m_localResult(std::move(localResult)) {}

TransformRun::~TransformRun() {
    if (m_agent)
        m_agent->cancel();
    if (m_process)
        m_process->cancel();
}

void TransformRun::start() {
    // m_started is never reset, so a run works once; running again takes a new object.
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    // A failed local result takes this path too: its error text goes out as output, followed by
    // finished().
    if (m_localResult) {
        m_output = m_localResult->text;
        Q_EMIT output(m_output);
        // A slot connected to output() may have called cancel(), after which finished() must not
        // follow.
        if (m_running)
            finishWith(std::nullopt);
        return;
    }
    if (m_definition.isCommand())
        runCommand();
    else
        runAi();
}

void TransformRun::cancel() {
    // Cleared before the cancels below, so that a signal they might cause finds the run already
    // stopped.
    m_running = false;
    if (m_agent)
        m_agent->cancel();
    if (m_process)
        m_process->cancel();
}

void TransformRun::runCommand() {
    // Asked at the start of the run, before any process object exists; the refusal text becomes
    // the failure message.
    if (const std::optional<QString> refusal = m_context.userCommandsRefusal()) {
        finishWith(TransformError::failure(*refusal));
        return;
    }
    const UserCommand& command = *m_definition.command;
    CommandInvocation invocation;
    if (command.runInShell) {
        // In shell mode `program` is the whole script, passed as the single argument of -c, and
        // command.arguments is not used.
        invocation.program = QStringLiteral("/bin/sh");
        invocation.arguments = {QStringLiteral("-c"), command.program};
        invocation.displayName = QStringLiteral("The shell command");
    } else {
        invocation.program = command.program;
        invocation.arguments = command.arguments;
    }
    invocation.workingDirectory = command.effectiveWorkingDirectory();
    invocation.timeout = std::chrono::seconds(command.timeoutSeconds);
    invocation.extraEnvironment.append({QStringLiteral("TANDRY_TRANSFORM_ID"), command.id});
    // The variable is not added when the source is unknown or empty.
    if (const std::optional<QString> source = m_context.sourceAppClass(); source && !source->isEmpty())
        invocation.extraEnvironment.append({QStringLiteral("TANDRY_SOURCE_APP"), *source});

    auto* process = new CommandProcess(std::move(invocation), this);
    m_process = process;
    // The process delivers the whole output each time, so it replaces m_output, whereas onChunk()
    // appends.
    connect(process, &CommandProcess::output, this, [this](const QString& whole) {
        if (!m_running)
            return;
        m_output = whole;
        Q_EMIT output(m_output);
    });
    connect(process, &CommandProcess::finished, this, [this](const QString& result) {
        if (!m_running)
            return;
        // The result may differ from the last piece (a closing line break dropped).
        if (result != m_output || result.isEmpty()) {
            // An empty result is emitted even though it may equal m_output, so that a command that
            // prints nothing still gives one output event before finished().
            m_output = result;
            Q_EMIT output(m_output);
        }
        finishWith(std::nullopt);
    });
    connect(process, &CommandProcess::failed, this,
            [this](const QString& message) { finishWith(TransformError::failure(message)); });
    // Started only after the connections are made, so that no early signal is missed.
    process->start(m_input.toUtf8());
}

// A coroutine that can resume after the run was cancelled or destroyed. `self` turns null on
// destruction, so each co_await is followed by a check of it and of m_running before any member is
// used. The context is held by its own reference, to be reachable without going through `this`.
QCoro::Task<> TransformRun::runAi() {
    QPointer<TransformRun> self(this);
    TransformRunContext& context = m_context;

    const ModelConfig config = context.modelConfig();
    const AiProvider provider = config.activeProvider();

    std::optional<QString> apiKey;
    if (aiProviderRequiresApiKey(provider)) {
        // A store that cannot be read ends the run with its own error; a store that simply holds
        // no key passes here and is reported below as a missing key.
        const Result<std::optional<QString>> stored = co_await context.apiKeys().getKey(aiProviderKey(provider));
        if (!self || !self->m_running)
            co_return;
        if (!stored) {
            self->finishWith(TransformError::failure(stored.error()));
            co_return;
        }
        apiKey = stored.value();
    } else if (aiProviderAcceptsApiKey(provider)) {
        // A server that works without a key is not kept waiting by a slow or
        // silent keyring any more than by a missing one.
        apiKey = co_await context.apiKeys().getOptionalKey(aiProviderKey(provider));
        if (!self || !self->m_running)
            co_return;
    }
    // A key made only of white space counts as missing. Providers where the key is optional go on
    // without one.
    if (aiProviderRequiresApiKey(provider) && (!apiKey || apiKey->trimmed().isEmpty())) {
        self->finishWith(TransformError::missingApiKey());
        co_return;
    }

    const TransformRunPlan plan = TransformExecutor(context).planFor(self->m_definition);
    // The plan is made after the key lookup, so the message names the tier in force at this point,
    // including an override.
    if (!plan.modelId || plan.modelId->trimmed().isEmpty()) {
        self->finishWith(TransformError::badState(QStringLiteral("No ") + modelTierLabel(plan.tier) +
                                                  QStringLiteral(" model configured for ") + aiProviderLabel(provider) +
                                                  QStringLiteral(".")));
        co_return;
    }

    // May suspend as well, hence the same check again before the prompt is used.
    const Result<std::optional<QString>> prompt = co_await self->m_definition.resolveSystemPrompt(self->m_argument);
    if (!self || !self->m_running)
        co_return;
    if (!prompt) {
        self->finishWith(TransformError::failure(prompt.error()));
        co_return;
    }

    auto* agent = new AiAgent(apiKey, config.effectiveBaseUrl(), *plan.modelId, context.pricingCatalog(), provider,
                              context.usageRecorder(), self->m_definition.id, context.network(), self);
    // Stored before sending, so that cancel() and the destructor can reach the request.
    self->m_agent = agent;
    connect(agent, &AiAgent::chunkReceived, self, &TransformRun::onChunk);
    connect(agent, &AiAgent::finished, self, &TransformRun::onAgentFinished);
    // The raw pointer is sound because `self` is the connection's context object: Qt drops the
    // connection when the run is destroyed.
    connect(agent, &AiAgent::failed, self,
            [run = self.data()](const QString& message) { run->finishWith(TransformError::failure(message)); });
    agent->sendStream(self->m_input, prompt.value());
}

// Chunks are pieces, not totals: "Hel" and then "lo" are emitted as "Hel" and "Hello".
void TransformRun::onChunk(const QString& chunk) {
    if (!m_running)
        return;
    m_output.append(chunk);
    Q_EMIT output(m_output);
}

void TransformRun::onAgentFinished() {
    if (!m_running)
        return;
    // Only an answer that is nothing but the marker counts, apart from white space around it; the
    // marker inside longer text is ordinary output. By now the marker has already gone out through
    // output(), so views may have shown it before failed() arrives.
    if (m_output.trimmed() == kUnsupportedMarker)
        finishWith(TransformError::unsupported());
    else
        finishWith(std::nullopt);
}

// Ends the run with exactly one signal: the first call wins and later ones return at the check.
// m_running is cleared before the agent is cancelled and before the signal, so a nested call from
// either does nothing. The signal is the last step, and no member is touched after it.
void TransformRun::finishWith(const std::optional<TransformError>& error) {
    if (!m_running)
        return;
    m_running = false;
    if (m_agent)
        m_agent->cancel();
    if (error)
        Q_EMIT failed(*error);
    else
        Q_EMIT finished();
}
