/*
 * Shows the model chosen for one tier and lets the user replace it through the modal picker. The
 * field and the pricing notice are derived from the configuration, the price catalogue and the
 * palette in one refresh step, which runs again when any of them changes. Opening the picker is a
 * coroutine that reads the key, waits for the dialog and reports a choice as a new configuration;
 * the field itself changes once the owner calls setConfig().
 */
#include "ui/preferences/ai/tier_model_picker.h"

#include "ai/keys/api_key_store.h"
#include "ai/pricing/pricing_catalog.h"
#include "ui/preferences/ai/model_picker_dialog.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TierModelPicker::TierModelPicker(Dependencies deps, ModelTier tier, ModelConfig config,
                                 std::function<void(const ModelConfig&)> onChanged, QWidget* parent)
    : QWidget(parent), m_deps(deps), m_tier(tier), m_config(std::move(config)), m_onChanged(std::move(onChanged)) {
    // The tier's key makes the name distinct among the pickers of one panel.
    setObjectName(QStringLiteral("tierModelPicker_") + modelTierKey(tier));
    const QString caption = tr("%1 Model").arg(modelTierLabel(tier));
    auto* label = new QLabel(caption, this);
    label->setProperty("fieldLabel", true);
    m_field = new QPushButton(this);
    m_field->setObjectName(QStringLiteral("tierModelField"));
    m_field->setProperty("fieldButton", true);
    m_field->setAccessibleName(caption);
    m_field->setLayoutDirection(Qt::RightToLeft); // the arrow sits at the end
    label->setBuddy(m_field);

    m_noticeRow = new QWidget(this);
    m_noticeIcon = new QLabel(m_noticeRow);
    m_notice = new QLabel(
        tr("We don't have pricing for this model, so API costs won't be tracked in your usage summary."), m_noticeRow);
    m_notice->setObjectName(QStringLiteral("tierPricingNotice"));
    m_notice->setWordWrap(true);
    setTextTone(m_notice, TextTone::secondary);
    m_notice->setFont(AppTheme::font(TextStyle::bodySmall));
    auto* noticeLayout = new QHBoxLayout(m_noticeRow);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->addWidget(m_noticeIcon, 0, Qt::AlignTop);
    noticeLayout->addWidget(m_notice, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(m_noticeRow);

    connect(m_field, &QPushButton::clicked, this, [this] { openPicker(); });
    // Prices may arrive later, for instance after a discovery, and can make the notice appear or
    // vanish.
    connect(&m_deps.pricing, &PricingCatalog::changed, this, &TierModelPicker::_sync);
    _sync();
}

void TierModelPicker::setConfig(const ModelConfig& config) {
    m_config = config;
    _sync();
}

QString TierModelPicker::shownModel() const {
    const std::optional<QString> model = m_config.modelFor(m_tier);
    // A missing or blank model, such as two spaces, counts as none. Any other text is returned as
    // stored, without trimming.
    return model && !model->trimmed().isEmpty() ? *model : QString();
}

void TierModelPicker::_sync() {
    const ColorScheme theme = themeScheme(palette());
    const QString model = shownModel();
    m_field->setText(model.isEmpty() ? tr("Select a model…") : model);
    // The placeholder reads in the secondary tone.
    setTextTone(m_field, model.isEmpty() ? TextTone::secondary : TextTone::normal);
    m_field->setIcon(appIcon(AppIcon::dropDown, theme.color(SchemeRole::onSurfaceVariant)));
    const AiProvider provider = m_config.activeProvider();
    // Image models are looked up by a separate check, so the group decides which one applies.
    const bool tracked = m_config.group() == ModelTierGroup::image ? m_deps.pricing.isImageCostTracked(provider, model)
                                                                   : m_deps.pricing.isCostTracked(provider, model);
    // With no model selected there is nothing to warn about, whatever the catalogue answers.
    m_noticeRow->setVisible(!model.isEmpty() && !tracked);
    m_noticeIcon->setPixmap(appIcon(AppIcon::info, theme.color(SchemeRole::onSurfaceVariant), 16).pixmap(16, 16));
}

QCoro::Task<> TierModelPicker::openPicker() {
    // A second click while the key is being read or the dialog is open does nothing.
    if (m_open)
        co_return;
    // The widget may be destroyed during either wait; each is followed by a check of this pointer
    // before a member is used.
    QPointer<TierModelPicker> self(this);
    m_open = true;
    // The whole request comes from this one snapshot, even if setConfig() runs while the key is
    // being read.
    const ModelConfig config = m_config;
    const AiProvider provider = config.activeProvider();
    Dependencies deps = m_deps;
    ModelPickerRequest request;
    request.provider = provider;
    request.tier = m_tier;
    request.group = config.group();
    request.baseUrl = config.effectiveBaseUrl();
    request.currentModel = config.modelFor(m_tier);
    if (aiProviderAcceptsApiKey(provider)) {
        const ApiKeyRead read = co_await deps.keys.readKey(aiProviderKey(provider));
        if (!self)
            co_return;
        // In any other state the request carries no key and the picker opens all the same.
        if (read.state == ApiKeyRead::State::stored)
            request.apiKey = read.key;
    }
    const std::optional<ModelPickerOutcome> outcome =
        co_await showModelPickerDialog(self, deps.discovery, deps.pricing, request);
    if (!self)
        co_return;
    // Cleared before the callback, which may lead back into this widget through setConfig() or
    // even destroy it; nothing is touched after the call.
    self->m_open = false;
    // Two levels of "none": no outcome means the dialog was closed and nothing is reported, while
    // an outcome without a model clears this tier's choice. The change is applied to the present
    // m_config, not to the snapshot taken before the dialog.
    if (outcome && self->m_onChanged)
        self->m_onChanged(self->m_config.withModel(self->m_tier, outcome->model));
}

void TierModelPicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _sync();
}
