/*
 * Builds the AI preferences page and ties its provider panel to the shared configuration in both
 * directions. A change from the panel reaches the notifier through a callback, and the notifier's
 * changed signal hands the current value back to the panel. The page stores none of this state
 * itself.
 */
#include "ui/preferences/ai/ai_settings_view.h"

#include "ai/pricing/pricing_catalog_source.h"
#include "state/model_config_notifier.h"
#include "ui/preferences/ai/provider_settings_panel.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

AiSettingsView::AiSettingsView(Dependencies deps, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("aiSettingsView"));
    deps.pricingSource.refreshIfStale();

    auto* intro = new QLabel(tr("Bring your own API key. Text is sent directly to your chosen provider — never "
                                "through Korvane servers."),
                             this);
    intro->setObjectName(QStringLiteral("aiSettingsIntro"));
    setTextTone(intro, TextTone::secondary);
    intro->setWordWrap(true);
    intro->setFont(AppTheme::font(TextStyle::bodySmall));

    ModelConfigNotifier& notifier = deps.modelConfig;
    // The callback keeps a reference to the notifier itself, not to deps, which ends with the
    // constructor. The notifier must therefore outlive the panel.
    m_panel = new ProviderSettingsPanel(
        {deps.keys, deps.discovery, deps.pricing}, notifier.value(),
        [&notifier](const ModelConfig& config) { notifier.setConfig(config); }, this);
    // With the panel as context the connection ends when it is destroyed, so the captured pointer
    // isn't used afterwards.
    connect(&notifier, &ModelConfigNotifier::changed, m_panel,
            [panel = m_panel, &notifier] { panel->setConfig(notifier.value()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(intro);
    layout->addWidget(m_panel);
    layout->addStretch(1);
}
