/*
 * Draws what the controller holds and passes clicks back to it. The chips and the reset button
 * call the controller, whose changed() signal leads to _sync(), and that picks one of four stacked
 * pages: loading, error, empty or summary. The summary page is rebuilt from scratch through
 * _addSection(), which also records the shown texts in m_shown for valueFor() to read. The
 * controller is held by reference and must outlive any use of this widget.
 */
#include "ui/preferences/ai/usage_summary_widget.h"

#include "ui/preferences/ai/usage_summary_controller.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The values double as page indices of m_stack, so they must match the order in which the
// constructor inserts the pages.
enum Part { loadingPart, errorPart, emptyPart, summaryPart };

} // namespace

UsageSummaryWidget::UsageSummaryWidget(UsageSummaryController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("usageSummaryWidget"));
    auto* title = new QLabel(tr("API Usage & Costs"), this);
    title->setFont(AppTheme::font(TextStyle::titleSmall));
    m_reset = new QPushButton(tr("Reset"), this);
    setTextTone(m_reset, TextTone::error);
    m_reset->setObjectName(QStringLiteral("usageResetButton"));
    m_reset->setAccessibleName(tr("Reset"));
    m_reset->setFlat(true);
    auto* header = new QHBoxLayout();
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_reset);

    auto* chips = new QHBoxLayout();
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (const UsagePeriod period : kAllUsagePeriods) {
        auto* chip = new QPushButton(usagePeriodLabel(period), this);
        chip->setObjectName(QStringLiteral("usagePeriodChip_") + usagePeriodLabel(period));
        chip->setAccessibleName(tr("Period %1").arg(usagePeriodLabel(period)));
        chip->setProperty("chip", true);
        chip->setCheckable(true);
        chip->setChecked(period == controller.period());
        group->addButton(chip);
        m_chips.insert(period, chip);
        chips->addWidget(chip);
        // setChecked() does not emit clicked, so _sync() can check a chip without starting another
        // load. Clicking the chip that is already checked loads again, which serves as a retry.
        connect(chip, &QPushButton::clicked, this, [this, period] { m_controller.setPeriod(period); });
    }
    chips->addStretch(1);

    m_resetError = new QLabel(this);
    m_resetError->setObjectName(QStringLiteral("usageResetError"));
    setTextTone(m_resetError, TextTone::error);
    m_resetError->setWordWrap(true);
    m_resetError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resetError->hide();

    m_stack = new QStackedWidget(this);
    auto* loading = new QWidget(m_stack);
    m_progress = new QProgressBar(loading);
    // Equal limits of 0 turn the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    m_progress->setAccessibleName(tr("Loading usage"));
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_error = new QLabel(m_stack);
    setTextTone(m_error, TextTone::error);
    m_error->setObjectName(QStringLiteral("usageError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_empty = new QLabel(tr("No API usage recorded yet."), m_stack);
    m_empty->setObjectName(QStringLiteral("usageEmpty"));
    setTextTone(m_empty, TextTone::secondary);
    m_empty->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_summary = new QWidget(m_stack);
    m_summaryLayout = new QVBoxLayout(m_summary);
    m_summaryLayout->setContentsMargins(0, 0, 0, 0);
    m_summaryLayout->setSpacing(4);
    m_stack->insertWidget(loadingPart, loading);
    m_stack->insertWidget(errorPart, m_error);
    m_stack->insertWidget(emptyPart, m_empty);
    m_stack->insertWidget(summaryPart, m_summary);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(header);
    layout->addLayout(chips);
    layout->addWidget(m_resetError);
    layout->addWidget(m_stack);

    // The controller is the context object, so the connection ends when it is deleted. The sender
    // is a child of this widget, so it ends with the widget too.
    connect(m_reset, &QPushButton::clicked, &m_controller, [this] { m_controller.reset(); });
    connect(&m_controller, &UsageSummaryController::changed, this, &UsageSummaryWidget::_sync);
    // Both run once by hand: the icon needs its first colour, and the controller already has a
    // state to show before it next emits changed().
    _applyTheme();
    _sync();
}

QString UsageSummaryWidget::shownPart() const {
    switch (m_stack->currentIndex()) {
    case loadingPart:
        return QStringLiteral("loading");
    case errorPart:
        return QStringLiteral("error");
    case emptyPart:
        return QStringLiteral("empty");
    default:
        return QStringLiteral("summary");
    }
}

// Section and label must be the translated texts as shown, since m_shown is keyed by them. An
// unknown section gives an empty list and so an empty string; among equal labels the first one
// wins.
QString UsageSummaryWidget::valueFor(const QString& section, const QString& label) const {
    for (const auto& row : m_shown.value(section)) {
        if (row.first == label)
            return row.second;
    }
    return {};
}

// The icon is made with the colour the palette has now, so it has to be made again after a palette
// change.
void UsageSummaryWidget::_applyTheme() {
    m_reset->setIcon(appIcon(AppIcon::trash, themeRoleColor(palette(), SchemeRole::error)));
}

// Loading is tested before the rest because the controller keeps the old summary while it fetches
// a new one; showing that would pair old figures with the newly chosen chip.
void UsageSummaryWidget::_sync() {
    m_reset->setEnabled(!m_controller.isLoading());
    const std::optional<QString>& resetError = m_controller.resetError();
    m_resetError->setText(resetError ? tr("Usage stats could not be reset: %1").arg(*resetError) : QString());
    m_resetError->setVisible(resetError.has_value());
    // The button group is exclusive, so checking this chip unchecks the previous one.
    if (QAbstractButton* chip = m_chips.value(m_controller.period()))
        chip->setChecked(true);
    if (m_controller.isLoading()) {
        m_stack->setCurrentIndex(loadingPart);
        return;
    }
    if (m_controller.error()) {
        m_error->setText(tr("Error: ") + *m_controller.error());
        m_stack->setCurrentIndex(errorPart);
        return;
    }
    const UsageSummary& summary = m_controller.summary();
    if (summary.isEmpty()) {
        m_shown.clear();
        m_stack->setCurrentIndex(emptyPart);
        return;
    }
    // takeAt() removes the item from the layout but deletes nothing, so widget and item are freed
    // here. Spacers have no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_summaryLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_shown.clear();
    _addSection(tr("Total"), {{tr("Cost"), formatCost(summary.totalCostUsd)},
                              {tr("Input tokens"), formatTokens(summary.totalInputTokens)},
                              {tr("Output tokens"), formatTokens(summary.totalOutputTokens)}});
    QList<QPair<QString, QString>> tasks;
    for (const UsageBreakdownRow& row : summary.byTask)
        tasks.append({row.label, formatUsageRowValue(row)});
    _addSection(tr("By Task"), tasks);
    QList<QPair<QString, QString>> models;
    for (const UsageBreakdownRow& row : summary.byModel)
        models.append({row.label, formatUsageRowValue(row)});
    _addSection(tr("By Model"), models);
    m_stack->setCurrentIndex(summaryPart);
}

// The heading goes in even when `rows` is empty, so a breakdown without entries still shows its
// title.
void UsageSummaryWidget::_addSection(const QString& title, const QList<QPair<QString, QString>>& rows) {
    m_shown.insert(title, rows);
    auto* heading = new QLabel(title, m_summary);
    setTextTone(heading, TextTone::accent);
    heading->setFont(AppTheme::font(TextStyle::labelLarge));
    // Extra space goes before each section but the first: "Total" finds a count of 0, while "By
    // Task" finds 4, the heading and three rows of "Total".
    if (m_summaryLayout->count() > 0)
        m_summaryLayout->addSpacing(10);
    m_summaryLayout->addWidget(heading);
    const QFont mono = AppTheme::monospaceFont(12);
    for (const auto& [label, value] : rows) {
        auto* line = new QWidget(m_summary);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto* left = new QLabel(label, line);
        left->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* right = new QLabel(value, line);
        right->setFont(mono);
        right->setTextInteractionFlags(Qt::TextSelectableByMouse);
        right->setAccessibleName(label);
        // The label takes the spare width, which pushes the value to the right edge.
        lineLayout->addWidget(left, 1);
        lineLayout->addWidget(right, 0, Qt::AlignRight);
        m_summaryLayout->addWidget(line);
    }
}

void UsageSummaryWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _applyTheme();
}
