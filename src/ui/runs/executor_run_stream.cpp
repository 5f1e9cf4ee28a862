/*
 * Passes a run's signals on to a screen and the screen's calls back to the run, reducing an error
 * to its text.
 */
#include "ui/runs/executor_run_stream.h"

#include "transforms/transform_run.h"

ExecutorRunStream::ExecutorRunStream(std::unique_ptr<TransformRun> run) : m_run(std::move(run)) {
    // The unique_ptr must be the sole owner; a QObject parent would delete the run too.
    m_run->setParent(nullptr);
    connect(m_run.get(), &TransformRun::output, this, &TransformRunStream::output);
    connect(m_run.get(), &TransformRun::finished, this, &TransformRunStream::finished);
    connect(m_run.get(), &TransformRun::failed, this,
            [this](const TransformError& error) { Q_EMIT failed(error.text()); });
}

ExecutorRunStream::~ExecutorRunStream() = default;

void ExecutorRunStream::start() {
    m_run->start();
}

void ExecutorRunStream::cancel() {
    m_run->cancel();
}
