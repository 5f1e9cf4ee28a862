#pragma once

#include "core/models/transform_definition.h"
#include "ui/runs/transform_run_stream.h"

#include <optional>

// A run the test drives by hand (AI transforms), or that completes inside
// start() with the transform's result like the executor's local runs.
class FakeRunStream final : public TransformRunStream {
public:
    FakeRunStream(TransformDefinition definition, QString text, std::optional<QString> argument)
        : definition(std::move(definition)), text(std::move(text)), argument(std::move(argument)) {}
    void start() override {
        started = true;
        if (!definition.isAi) {
            Q_EMIT output(definition.apply(text).text);
            Q_EMIT finished();
        }
    }
    void cancel() override { cancelled = true; }

    TransformDefinition definition;
    QString text;
    std::optional<QString> argument;
    bool started = false;
    bool cancelled = false;
};
