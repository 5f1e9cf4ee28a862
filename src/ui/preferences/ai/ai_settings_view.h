#pragma once

#include <QWidget>

class ApiKeyStore;
class ModelConfigNotifier;
class ModelDiscoveryService;
class PricingCatalog;
class PricingCatalogSource;
class ProviderSettingsPanel;

// The "AI Models" page: an intro line and the provider panel bound to the live
// AI configuration. Opening it refreshes token prices when they are old.
class AiSettingsView final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        ModelConfigNotifier& modelConfig;
        ApiKeyStore& keys;
        ModelDiscoveryService& discovery;
        PricingCatalog& pricing;
        PricingCatalogSource& pricingSource;
    };

    explicit AiSettingsView(Dependencies deps, QWidget* parent = nullptr);

    ProviderSettingsPanel* panel() const { return m_panel; }

private:
    ProviderSettingsPanel* m_panel;
};
