/*
 * Lets the user type, check and store a server address that replaces the provider's default.
 * Typing marks the field as edited and enables Save; Save or Enter then runs validate, and a text
 * that passes goes to the owner through m_onChanged inside a new ModelConfig. The flag m_edited
 * ties these paths together: while it is set, setConfig leaves the typed text alone, and while it
 * is clear, _save does nothing.
 */
#include "ui/preferences/ai/base_url_input.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

BaseUrlInput::BaseUrlInput(ModelConfig config, std::function<void(const ModelConfig&)> onChanged, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_onChanged(std::move(onChanged)) {
    // Read from the member, because the config parameter has already been moved from.
    const AiProvider provider = m_config.activeProvider();
    setObjectName(QStringLiteral("baseurl_") + aiProviderKey(provider));
    auto* caption = new QLabel(tr("Server URL"), this);
    caption->setProperty("fieldLabel", true);
    m_field = new QLineEdit(m_config.baseUrlOverride().value_or(QString()), this);
    m_field->setObjectName(QStringLiteral("baseUrlField"));
    m_field->setProperty("outlined", true);
    // A provider with a default shows that address in the blank field; the others show the example
    // address.
    m_field->setPlaceholderText(aiProviderDefaultBaseUrl(provider).value_or(QString::fromLatin1(kExampleUrl)));
    m_field->setAccessibleName(tr("Server URL"));
    caption->setBuddy(m_field);
    m_save = new QToolButton(this);
    m_save->setObjectName(QStringLiteral("baseUrlSave"));
    m_save->setToolTip(tr("Save"));
    m_save->setAccessibleName(tr("Save server URL"));
    m_save->setAutoRaise(true);
    m_save->setEnabled(false);
    auto* row = new QHBoxLayout();
    row->addWidget(m_field, 1);
    row->addWidget(m_save);
    m_problem = new QLabel(this);
    setTextTone(m_problem, TextTone::error);
    m_problem->setObjectName(QStringLiteral("baseUrlProblem"));
    m_problem->setWordWrap(true);
    m_problem->setFont(AppTheme::font(TextStyle::bodySmall));
    m_problem->hide();
    m_help = new QLabel(helpText(provider), this);
    m_help->setObjectName(QStringLiteral("baseUrlHelp"));
    setTextTone(m_help, TextTone::secondary);
    m_help->setWordWrap(true);
    m_help->setFont(AppTheme::font(TextStyle::bodySmall));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addLayout(row);
    layout->addWidget(m_problem);
    layout->addWidget(m_help);

    // Only the user's typing arrives here, so a setText from setConfig does not count as an edit.
    // An earlier problem is hidden at once, since it describes text that has just changed.
    connect(m_field, &QLineEdit::textEdited, this, [this] {
        m_edited = true;
        m_save->setEnabled(true);
        m_problem->hide();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &BaseUrlInput::_save);
    connect(m_save, &QToolButton::clicked, this, &BaseUrlInput::_save);
    _applyTheme();
}

// The configuration is replaced even during an edit, so a later _save builds on the newest one
// rather than on the one the edit began with.
void BaseUrlInput::setConfig(const ModelConfig& config) {
    m_config = config;
    if (!m_edited)
        m_field->setText(m_config.baseUrlOverride().value_or(QString()));
}

std::optional<QString> BaseUrlInput::validate(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c.isSpace())
            return tr("The server URL can't contain spaces.");
    }
    if (!trimmed.contains(QLatin1String("://")))
        return tr("Enter the full address, starting with http:// or https:// (e.g. %1).")
            .arg(QString::fromLatin1(kExampleUrl));
    const Result<QUrl> url = ModelConfig::parseBaseUrl(trimmed);
    if (!url)
        return url.error();
    return std::nullopt;
}

QString BaseUrlInput::helpText(AiProvider provider) {
    if (const std::optional<QString> fallback = aiProviderDefaultBaseUrl(provider))
        return tr("Leave blank to use the default (%1).").arg(*fallback);
    return tr("Enter the full base URL, ending in /v1 (e.g. %1).").arg(QString::fromLatin1(kExampleUrl));
}

// Enter can arrive when nothing was typed, and the button's disabled state does not hold it back,
// so the flag is tested here as well.
void BaseUrlInput::_save() {
    if (!m_edited)
        return;
    const QString text = m_field->text();
    if (const std::optional<QString> problem = validate(text)) {
        // Refused: the stored address stays, the typed text stays for fixing.
        m_problem->setText(*problem);
        m_problem->show();
        return;
    }
    m_problem->hide();
    // The flag is cleared before the callback runs. If the owner answers with setConfig, the field
    // then takes the stored address instead of being treated as still edited.
    m_edited = false;
    m_save->setEnabled(false);
    if (m_onChanged)
        m_onChanged(m_config.withBaseUrl(text));
}

void BaseUrlInput::_applyTheme() {
    const ColorScheme theme = themeScheme(palette());
    m_save->setIcon(appIcon(AppIcon::save, theme.color(SchemeRole::primary)));
}

void BaseUrlInput::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _applyTheme();
}
