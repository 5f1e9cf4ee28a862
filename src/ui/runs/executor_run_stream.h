#pragma once

#include "ui/runs/transform_run_stream.h"

#include <memory>

class TransformRun;

// The executor's run seen as a screen's stream.
class ExecutorRunStream final : public TransformRunStream {
    Q_OBJECT
public:
    explicit ExecutorRunStream(std::unique_ptr<TransformRun> run);
    ~ExecutorRunStream() override;
    void start() override;
    void cancel() override;

private:
    std::unique_ptr<TransformRun> m_run;
};
