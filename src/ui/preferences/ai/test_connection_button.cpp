/*
 * Runs a connection test as a coroutine: it reads the stored key if the provider takes one, asks
 * discovery for the models, merges their prices and shows the outcome under the button. Both waits
 * can outlast the widget, so a guarded pointer is checked after each before any member is touched.
 * The last result is remembered as an optional flag, which lets a palette change recolour it and
 * tells "failed" from "not tested yet".
 */
#include "ui/preferences/ai/test_connection_button.h"

#include "ai/keys/api_key_store.h"
#include "ai/model_discovery_service.h"
#include "ui/preferences/ai/model_picker_controller.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TestConnectionButton::TestConnectionButton(Dependencies deps, ModelConfig config, QWidget* parent)
    : QWidget(parent), m_deps(deps), m_config(std::move(config)) {
    setObjectName(QStringLiteral("testconn_") + aiProviderKey(m_config.activeProvider()));
    m_button = new QPushButton(tr("Test connection"), this);
    m_button->setObjectName(QStringLiteral("testConnectionButton"));
    m_button->setAccessibleName(tr("Test connection"));
    m_button->setProperty("outlinedButton", true);
    m_progress = new QProgressBar(this);
    // An equal minimum and maximum turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(48, 6);
    m_progress->setAccessibleName(tr("Testing…"));
    m_progress->hide();
    auto* row = new QHBoxLayout();
    row->addWidget(m_button);
    row->addWidget(m_progress);
    row->addStretch(1);

    m_resultIcon = new QLabel(this);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("testConnectionResult"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Screen readers read a label by its name: the name is the result itself,
    // and the description says what it is.
    m_result->setAccessibleName(tr("Connection test result"));
    m_result->setAccessibleDescription(tr("Connection test result"));
    auto* resultRow = new QHBoxLayout();
    resultRow->addWidget(m_resultIcon, 0, Qt::AlignTop);
    resultRow->addWidget(m_result, 1);
    m_resultIcon->hide();
    m_result->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(row);
    layout->addLayout(resultRow);

    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being held.
    connect(m_button, &QPushButton::clicked, this, [this] { test(); });
    _applyTheme();
}

QString TestConnectionButton::successText(qsizetype count) {
    // Zero models still counts as a successful connection, but the text says what to do next.
    if (count == 0)
        return tr("Connected, but no models were found. Load or install a model, then refresh.");
    // The first arg() fills %1 and the second %2, so a count of 1 reads "Connected — 1 model
    // available."
    return tr("Connected — %1 %2 available.").arg(count).arg(count == 1 ? tr("model") : tr("models"));
}

QCoro::Task<> TestConnectionButton::test() {
    // One test at a time; a call made while one is running returns without emitting finished().
    if (m_testing)
        co_return;
    QPointer<TestConnectionButton> self(this);
    m_testing = true;
    m_button->setEnabled(false);
    m_button->setText(tr("Testing…"));
    m_progress->show();
    // A snapshot, since setConfig() may replace m_config during a wait. The key, address and
    // provider used thus belong to one configuration.
    const ModelConfig config = m_config;
    const AiProvider provider = config.activeProvider();
    // Copied into the coroutine so the services can be reached without going through this widget
    // after a wait.
    Dependencies deps = m_deps;

    std::optional<QString> key;
    std::optional<QString> storeProblem;
    if (aiProviderAcceptsApiKey(provider)) {
        const ApiKeyRead read = co_await deps.keys.readKey(aiProviderKey(provider));
        if (!self)
            co_return;
        // Three outcomes: a stored key is used; no key goes on without one; an unreadable store
        // stops the test only if the provider requires a key. With an optional key the test
        // proceeds as if none were stored.
        if (read.state == ApiKeyRead::State::stored)
            key = read.key;
        else if (read.state != ApiKeyRead::State::none && aiProviderRequiresApiKey(provider))
            storeProblem = tr("The API key could not be read: no credential store is available or it is locked.");
    }
    bool success = false;
    QString text;
    if (storeProblem) {
        text = *storeProblem;
    } else {
        const DiscoveryResult result =
            co_await deps.discovery.discover(provider, key, config.effectiveBaseUrl(), true, config.group());
        if (!self)
            co_return;
        if (result) {
            mergeDiscoveredPricing(deps.pricing, provider, result.value());
            success = true;
            text = successText(result.value().size());
        } else {
            // Discovery's own message is shown unchanged.
            text = result.error().message;
        }
    }
    // The button is usable again before finished() goes out, so a listener may start the next test
    // directly. The signal comes last because a listener may also delete the widget, and nothing
    // touches it afterwards.
    self->m_testing = false;
    self->m_button->setEnabled(true);
    self->m_button->setText(tr("Test connection"));
    self->m_progress->hide();
    self->_show(success, text);
    Q_EMIT self->finished(success);
}

void TestConnectionButton::_show(bool success, const QString& text) {
    // Set before _applyTheme(), which takes the icon and colours from it.
    m_lastSuccess = success;
    m_result->setText(text);
    m_result->setAccessibleName(text);
    m_result->show();
    m_resultIcon->show();
    _applyTheme();
}

void TestConnectionButton::_applyTheme() {
    const ColorScheme theme = themeScheme(palette());
    m_button->setIcon(appIcon(AppIcon::signal, theme.color(SchemeRole::primary)));
    // Tests whether a result exists, not its value: a failed test holds false and still gets its
    // error colours below.
    if (!m_lastSuccess)
        return;
    const QColor color = *m_lastSuccess ? theme.color(SchemeRole::primary) : theme.color(SchemeRole::error);
    setTextTone(m_result, *m_lastSuccess ? TextTone::accent : TextTone::error);
    m_resultIcon->setPixmap(appIcon(*m_lastSuccess ? AppIcon::check : AppIcon::cloudOff, color).pixmap(18, 18));
}

void TestConnectionButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _applyTheme();
}
