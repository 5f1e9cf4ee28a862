/*
 * Answers a transform run's questions by asking AppState at the moment of each call, so a holder
 * is created on first need and later calls see current values.
 */
#include "state/app_state_run_context.h"

#include "core/models/app_settings.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/model_config_notifier.h"

#include "core/preferences/preference_store.h"
#include "platform/file_trust.h"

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

// Returns the message to show when commands must not run, or nullopt when they may.
std::optional<QString> AppStateRunContext::userCommandsRefusal() {
    const QString path = m_state.preferences().filePath();
    if (const std::optional<QString> changeable = pathOthersCanChange(path)) {
        // Names the path the check returned, which need not be the preference file itself. The
        // single arg() fills both %1 marks.
        return QStringLiteral("Your commands are not run: %1 can be changed by other users. Make it writable by you "
                              "alone (chmod go-w %1).")
            .arg(*changeable);
    }
    return std::nullopt;
}

std::optional<QString> AppStateRunContext::sourceAppClass() {
    return m_state.capturedSourceApp();
}
