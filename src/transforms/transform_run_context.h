#pragma once

#include "ai/model_config.h"
#include "core/models/model_tier.h"

#include <QString>
#include <optional>

class ApiKeyStore;
class PricingCatalog;
class QNetworkAccessManager;
class UsageRecorder;

// What a transform run needs from the running application, and nothing more:
// the AI configuration and tier override as they are at the moment of the
// call, the credential store, the price table, where usage goes, the one
// network access manager, and what a user command may know of its caller. The application state implements it; each
// call is answered afresh so that a run always sees the current settings.
class TransformRunContext {
public:
    virtual ~TransformRunContext() = default;

    virtual ModelConfig modelConfig() = 0;
    // The tier every AI transform runs with, when the user chose one.
    virtual std::optional<ModelTier> tierOverride() = 0;
    virtual ApiKeyStore& apiKeys() = 0;
    virtual PricingCatalog& pricingCatalog() = 0;
    virtual UsageRecorder& usageRecorder() = 0;
    virtual QNetworkAccessManager& network() = 0;
    // Why the user's own commands may not run at all (see file_trust.h);
    // none when they may.
    virtual std::optional<QString> userCommandsRefusal() = 0;
    // The window class of the application the text was taken from, when known.
    virtual std::optional<QString> sourceAppClass() = 0;
};
