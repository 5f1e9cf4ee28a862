#include "state/app_state_run_context.h"

#include "core/models/app_settings.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/model_config_notifier.h"

ModelConfig AppStateRunContext::modelConfig() {
    return m_state.modelConfig().value();
}

std::optional<ModelTier> AppStateRunContext::tierOverride() {
    return m_state.appSettings().value().modelTierOverride;
}

ApiKeyStore& AppStateRunContext::apiKeys() {
    return m_state.apiKeys();
}

PricingCatalog& AppStateRunContext::pricingCatalog() {
    return m_state.pricingCatalog();
}

UsageRecorder& AppStateRunContext::usageRecorder() {
    return m_state.usageRecorder();
}

QNetworkAccessManager& AppStateRunContext::network() {
    return m_state.network();
}
