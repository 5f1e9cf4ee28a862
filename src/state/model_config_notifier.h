#pragma once

#include "ai/model_config.h"
#include "core/utils/state_notifier.h"

class PreferenceStore;

// The AI configuration every request reads.
//
// It starts from the stored configuration when one can be read and from the
// default (Gemini with its catalogue models) otherwise; a stored text that is
// not valid JSON or not a valid configuration is ignored, never reported, and
// the next setConfig() overwrites it.
class ModelConfigNotifier final : public StateNotifier<ModelConfig> {
    Q_OBJECT
public:
    static inline const QString kPreferenceKey = QStringLiteral("ai_model_config");

    // Reads the stored configuration from `store` at once: the store keeps its
    // values in memory, so there is no window in which a request would see the
    // default while a stored configuration exists.
    explicit ModelConfigNotifier(PreferenceStore& store, QObject* parent = nullptr);

    // Publishes `config` (observers see it before anything is written), then
    // stores it as JSON text. The store writes the file in the background.
    void setConfig(const ModelConfig& config);

    // Convenience for settings screens: the active provider's base address
    // from text the user typed. A bad address is returned as the reason and
    // leaves the configuration untouched.
    Result<ModelConfig> setBaseUrl(const QString& text);

private:
    void _load();

    PreferenceStore& m_store;
};
