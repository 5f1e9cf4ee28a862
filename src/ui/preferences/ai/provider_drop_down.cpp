/*
 * Builds a captioned combo box with one entry per provider, each storing the provider's key as
 * item data. A user's choice is translated from that key back to a provider and handed to the
 * callback, while setActive() changes the selection silently.
 */
#include "ui/preferences/ai/provider_drop_down.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

ProviderDropDown::ProviderDropDown(AiProvider active, std::function<void(AiProvider)> onChosen, QWidget* parent)
    : QWidget(parent), m_onChosen(std::move(onChosen)) {
    auto* caption = new QLabel(tr("AI Provider"), this);
    caption->setProperty("fieldLabel", true);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("providerDropDown"));
    m_combo->setAccessibleName(tr("AI Provider"));
    for (const AiProvider provider : kAllAiProviders)
        m_combo->addItem(aiProviderLabel(provider), aiProviderKey(provider));
    caption->setBuddy(m_combo);
    setActive(active);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(m_combo);
    // activated comes from user action only, and also when the entry already selected is picked
    // again.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const std::optional<AiProvider> provider = aiProviderFromKey(m_combo->itemData(index).toString());
        if (provider && m_onChosen)
            m_onChosen(*provider);
    });
}

void ProviderDropDown::setActive(AiProvider provider) {
    const QSignalBlocker block(m_combo);
    // An unknown key would give index -1, which leaves nothing selected.
    m_combo->setCurrentIndex(m_combo->findData(aiProviderKey(provider)));
}
