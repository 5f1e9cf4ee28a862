#pragma once

#include "core/models/model_tier.h"
#include "core/models/transform_definition.h"
#include "transforms/transform_run.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class TransformRunContext;

// Which tier and model an AI run would use right now.
struct TransformRunPlan {
    std::optional<QString> modelId;
    ModelTier tier = ModelTier::standard;
    bool operator==(const TransformRunPlan&) const = default;
};

// What the full window shows about one AI run.
class TransformRunStats final {
public:
    TransformRunStats(ModelTier tier, bool tierLocked, std::optional<QString> model, QDateTime startedAt,
                      std::optional<std::chrono::milliseconds> elapsed = std::nullopt)
        : m_tier(tier), m_tierLocked(tierLocked), m_model(std::move(model)), m_startedAt(std::move(startedAt)),
          m_elapsed(elapsed) {}

    ModelTier tier() const { return m_tier; }
    bool tierLocked() const { return m_tierLocked; }
    const std::optional<QString>& model() const { return m_model; }
    const QDateTime& startedAt() const { return m_startedAt; }
    const std::optional<std::chrono::milliseconds>& elapsed() const { return m_elapsed; }

    TransformRunStats finished(std::chrono::milliseconds elapsed) const {
        return TransformRunStats(m_tier, m_tierLocked, m_model, m_startedAt, elapsed);
    }
    bool operator==(const TransformRunStats&) const = default;

private:
    ModelTier m_tier;
    bool m_tierLocked;
    std::optional<QString> m_model;
    QDateTime m_startedAt;
    std::optional<std::chrono::milliseconds> m_elapsed;
};

// Runs transforms for the palette, the full window, hotkey runs and the
// command line. It keeps nothing between runs: settings, AI configuration,
// keys, prices and the usage recorder are read from the context at each call.
class TransformExecutor final {
public:
    explicit TransformExecutor(TransformRunContext& context) : m_context(context) {}

    // The tier (the global override for AI transforms when set, else the
    // transform's own) and the configured model for it.
    TransformRunPlan planFor(const TransformDefinition& definition) const;

    // A run of `definition` on `text`; `argument` is what the user entered for
    // a transform that asks for one. A local transform is applied here, at
    // once; an AI transform does nothing until the run is started.
    std::unique_ptr<TransformRun> execute(const TransformDefinition& definition, const QString& text,
                                          const std::optional<QString>& argument = std::nullopt) const;

    // Applies a local transform (a transform without a function returns its
    // input). An output past the size limit (see transform_limits.h) becomes
    // a failure, whichever transform wrote it.
    static LocalResult applyLocal(const TransformDefinition& definition, const QString& text);

private:
    TransformRunContext& m_context;
};
