/*
 * Loads the AI configuration once at construction, then publishes each change before storing it as
 * text.
 */
#include "state/model_config_notifier.h"

#include "core/preferences/preference_store.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcModelConfig, "tandry.ai.config")

ModelConfigNotifier::ModelConfigNotifier(PreferenceStore& store, QObject* parent)
    : StateNotifier(ModelConfig::forProvider(), parent), m_store(store) {
    // The default is already in place, so an early return in _load() still leaves a usable value.
    _load();
}

void ModelConfigNotifier::_load() {
    const std::optional<QString> stored = m_store.getString(kPreferenceKey);
    if (!stored)
        return;
    Result<ModelConfig> parsed = ModelConfig::parseText(*stored);
    if (!parsed) {
        // The user never sees this: the default stays and the next save replaces the text.
        qCInfo(lcModelConfig) << "Ignoring stored AI model configuration:" << parsed.error();
        return;
    }
    // Published but not written back, so loading never alters the store.
    setValue(std::move(parsed).value());
}

void ModelConfigNotifier::setConfig(const ModelConfig& config) {
    setValue(config);
    m_store.setString(kPreferenceKey, config.toJsonText());
}

// The check yields a changed copy; on failure nothing is published or stored.
Result<ModelConfig> ModelConfigNotifier::setBaseUrl(const QString& text) {
    Result<ModelConfig> next = value().withCheckedBaseUrl(text);
    if (next)
        setConfig(next.value());
    return next;
}
