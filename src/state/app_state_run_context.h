#pragma once

#include "transforms/transform_run_context.h"

class AppState;

// Hands a transform run the parts of the application state it uses. Each
// piece is reached through the state only when a run asks for it, so a local
// transform never opens the database or loads the price table.
class AppStateRunContext final : public TransformRunContext {
public:
    explicit AppStateRunContext(AppState& state) : m_state(state) {}

    ModelConfig modelConfig() override;
    std::optional<ModelTier> tierOverride() override;
    ApiKeyStore& apiKeys() override;
    PricingCatalog& pricingCatalog() override;
    UsageRecorder& usageRecorder() override;
    QNetworkAccessManager& network() override;
    std::optional<QString> userCommandsRefusal() override;
    std::optional<QString> sourceAppClass() override;

private:
    AppState& m_state;
};
