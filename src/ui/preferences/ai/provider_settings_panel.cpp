/*
 * Assembles the provider controls and routes their edits to one callback as complete new
 * configurations. Edits do not touch the panel's own copy; that changes in setConfig(), which
 * passes the value on to the child controls. The drop-down and tier pickers live as long as the
 * panel, whereas the provider-specific rows sit in a box that is replaced when the active provider
 * changes.
 */
#include "ui/preferences/ai/provider_settings_panel.h"

#include "ui/preferences/ai/api_key_input.h"
#include "ui/preferences/ai/base_url_input.h"
#include "ui/preferences/ai/provider_drop_down.h"
#include "ui/preferences/ai/test_connection_button.h"
#include "ui/preferences/ai/tier_model_picker.h"

#include <QVBoxLayout>

ProviderSettingsPanel::ProviderSettingsPanel(Dependencies deps, ModelConfig config,
                                             std::function<void(const ModelConfig&)> onChanged, QWidget* parent)
    : QWidget(parent), m_deps(deps), m_config(std::move(config)), m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("providerSettingsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_dropDown = new ProviderDropDown(
        m_config.activeProvider(),
        [this](AiProvider provider) {
            // Picking the provider that is already active also arrives here and must not be
            // reported as a change.
            if (provider != m_config.activeProvider() && m_onChanged)
                m_onChanged(m_config.withProvider(provider));
        },
        this);
    layout->addWidget(m_dropDown);
    const TierModelPicker::Dependencies tierDeps{m_deps.keys, m_deps.discovery, m_deps.pricing};
    for (const ModelTier tier : kAllModelTiers) {
        auto* picker = new TierModelPicker(
            tierDeps, tier, m_config,
            [this](const ModelConfig& changed) {
                if (m_onChanged)
                    m_onChanged(changed);
            },
            this);
        // tierPicker() indexes this list by the tier's numeric value, so the order of
        // kAllModelTiers has to match those values.
        m_tiers.append(picker);
        layout->addWidget(picker);
    }
    // The provider box gets a layout of its own, so a rebuilt box lands in the same place.
    m_providerRows = new QVBoxLayout();
    m_providerRows->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_providerRows);
    _buildProviderRows();
}

TierModelPicker* ProviderSettingsPanel::tierPicker(ModelTier tier) const {
    // value() yields null for an index outside the list.
    return m_tiers.value(qsizetype(tier));
}

void ProviderSettingsPanel::setConfig(const ModelConfig& config) {
    // Compared before the assignment below, which overwrites the old provider.
    const bool providerChanged = config.activeProvider() != m_config.activeProvider();
    m_config = config;
    m_dropDown->setActive(config.activeProvider());
    for (TierModelPicker* picker : std::as_const(m_tiers))
        picker->setConfig(config);
    // The new rows are built from the updated m_config, so they need no setConfig() call.
    if (providerChanged) {
        _buildProviderRows();
        return;
    }
    if (m_baseUrl)
        m_baseUrl->setConfig(config);
    if (m_test)
        m_test->setConfig(config);
}

void ProviderSettingsPanel::_buildProviderRows() {
    if (m_providerBox) {
        // Later, not now: one of its rows may be the caller on the stack.
        m_providerBox->hide();
        m_providerBox->deleteLater();
    }
    auto* box = new QWidget(this);
    m_providerBox = box;
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    const AiProvider provider = m_config.activeProvider();
    // The old rows live on until their deferred deletion, so these guarded pointers would not
    // become null by themselves yet. A provider without such a row must report null at once.
    m_apiKey = nullptr;
    m_baseUrl = nullptr;
    if (aiProviderAcceptsApiKey(provider)) {
        m_apiKey = new ApiKeyInput(m_deps.keys, provider, box);
        rows->addWidget(m_apiKey);
    }
    if (aiProviderSupportsBaseUrl(provider)) {
        m_baseUrl = new BaseUrlInput(
            m_config,
            [this](const ModelConfig& changed) {
                if (m_onChanged)
                    m_onChanged(changed);
            },
            box);
        rows->addWidget(m_baseUrl);
    }
    // Built for every provider, with or without a key or address row.
    m_test = new TestConnectionButton({m_deps.keys, m_deps.discovery, m_deps.pricing}, m_config, box);
    rows->addWidget(m_test);
    m_providerRows->addWidget(box);
}
