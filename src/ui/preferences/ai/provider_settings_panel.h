#pragma once

#include "ai/model_config.h"
#include "ui/preferences/ai/api_key_input.h"
#include "ui/preferences/ai/base_url_input.h"
#include "ui/preferences/ai/test_connection_button.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class ApiKeyStore;
class ModelDiscoveryService;
class PricingCatalog;
class ProviderDropDown;
class QVBoxLayout;
class TierModelPicker;

// The block of controls for the AI provider: the provider drop-down, a model
// picker per tier, the API key (when the provider takes one), the server
// address (when it can be set) and the connection test. It never stores the
// configuration itself: every change goes to `onChanged` as a new value, and
// the owner hands the stored value back through setConfig(). Only the API key
// is written directly, to the credential store.
class ProviderSettingsPanel final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        ApiKeyStore& keys;
        ModelDiscoveryService& discovery;
        PricingCatalog& pricing;
    };

    ProviderSettingsPanel(Dependencies deps, ModelConfig config, std::function<void(const ModelConfig&)> onChanged,
                          QWidget* parent = nullptr);

    // The configuration to show. A new active provider rebuilds the key,
    // address and test rows from scratch (their editing state belongs to one provider).
    void setConfig(const ModelConfig& config);
    const ModelConfig& config() const { return m_config; }

    ProviderDropDown* providerDropDown() const { return m_dropDown; }
    TierModelPicker* tierPicker(ModelTier tier) const;
    // Null when the active provider has no such row.
    ApiKeyInput* apiKeyInput() const { return m_apiKey; }
    BaseUrlInput* baseUrlInput() const { return m_baseUrl; }
    TestConnectionButton* testConnection() const { return m_test; }

private:
    void _buildProviderRows();

    Dependencies m_deps;
    ModelConfig m_config;
    std::function<void(const ModelConfig&)> m_onChanged;
    ProviderDropDown* m_dropDown;
    QList<TierModelPicker*> m_tiers;
    QVBoxLayout* m_providerRows;
    QPointer<QWidget> m_providerBox;
    QPointer<ApiKeyInput> m_apiKey;
    QPointer<BaseUrlInput> m_baseUrl;
    QPointer<TestConnectionButton> m_test;
};
