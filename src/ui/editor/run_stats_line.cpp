/*
 * Shows the statistics of one run and keeps the clock moving while the run has no final elapsed
 * time. setStats stores the statistics, starts or stops the ticker and sets the visibility; each
 * tick then goes through _refresh, which rebuilds the labels, the tooltip and the accessible name.
 * The line is split over two labels, a clock of reserved width and the rest, so that they read as
 * one text.
 */
#include "ui/editor/run_stats_line.h"

#include "core/models/model_tier.h"
#include "core/utils/duration_format.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

RunStatsLine::RunStatsLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("runStatsLine"));
    m_icon = new QLabel(this);
    m_icon->setFixedSize(14, 14);
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("runStatsClock"));
    m_clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("runStatsText"));
    for (QLabel* label : {m_clock, m_text}) {
        setTextTone(label, TextTone::secondary);
        label->setFont(AppTheme::font(TextStyle::bodySmall));
        // Plain text keeps a model name that contains markup characters from being rendered as
        // rich text.
        label->setTextFormat(Qt::PlainText);
    }
    setToolTipDelay(this, kToolTipDelayMs);
    m_lock = new QLabel(this);
    m_lock->setFixedSize(12, 12);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_icon);
    auto* line = new QHBoxLayout();
    // No spacing here, because the details label brings its own leading separator and the two
    // labels must join without a gap.
    line->setSpacing(0);
    line->addWidget(m_clock);
    line->addWidget(m_text);
    row->addLayout(line);
    row->addWidget(m_lock);
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &RunStatsLine::_refresh);
    _syncTheme();
    // Starts the widget hidden, with empty labels and the ticker stopped.
    setStats(std::nullopt);
}

void RunStatsLine::_syncTheme() {
    const ColorScheme theme = themeScheme(palette());
    m_icon->setPixmap(appIcon(AppIcon::timer, theme.color(SchemeRole::onSurfaceVariant), 14).pixmap(14, 14));
    m_lock->setPixmap(appIcon(AppIcon::lock, theme.color(SchemeRole::primary), 12).pixmap(12, 12));
}

std::chrono::milliseconds RunStatsLine::shownElapsed(const TransformRunStats& stats) {
    if (stats.elapsed())
        return *stats.elapsed();
    // The start is a wall-clock time, so setting the system clock back could make the difference
    // negative; it is then shown as zero.
    return std::chrono::milliseconds(std::max<qint64>(0, stats.startedAt().msecsTo(QDateTime::currentDateTime())));
}

QString RunStatsLine::lineText(const TransformRunStats& stats, std::chrono::milliseconds shown) {
    // The elapsed time must stay the first part, since _refresh cuts it off the front by its
    // length to fill the two labels.
    QStringList parts{formatElapsed(shown), modelTierLabel(stats.tier())};
    if (stats.model())
        parts.append(*stats.model());
    return parts.join(QStringLiteral(" · "));
}

QString RunStatsLine::toolTipText(const TransformRunStats& stats, std::chrono::milliseconds shown) {
    const QString first =
        stats.elapsed() ? tr("Completed in ") + formatElapsed(shown) + tr(" (start of transform to end of streaming)")
                        : tr("Running — ") + formatElapsed(shown) + tr(" so far");
    const QString second = tr("Tier: ") + modelTierLabel(stats.tier()) +
                           (stats.tierLocked() ? tr(" (locked by the tier selector)") : tr(" (auto)"));
    // A missing model is spelled out here, while lineText simply leaves that part out.
    const QString third = tr("Model: ") + stats.model().value_or(tr("none configured"));
    return first + QLatin1Char('\n') + second + QLatin1Char('\n') + third;
}

void RunStatsLine::setStats(const std::optional<TransformRunStats>& stats) {
    m_stats = stats;
    if (stats && !stats->elapsed()) {
        // Starting an active timer again would begin its interval anew, so frequent updates could
        // keep putting off the next tick.
        if (!m_ticker.isActive())
            m_ticker.start();
    } else {
        m_ticker.stop();
    }
    // Without statistics the whole widget is hidden, which TextOutputPane checks with isHidden
    // when it lays out its footer.
    setVisible(stats.has_value());
    _refresh();
}

void RunStatsLine::_refresh() {
    if (!m_stats) {
        m_clock->clear();
        m_text->clear();
        return;
    }
    // The time is read once, so the clock, the tooltip and the accessible name cannot disagree
    // within one refresh.
    const std::chrono::milliseconds shown = shownElapsed(*m_stats);
    const QString line = lineText(*m_stats, shown);
    const QString clock = formatElapsed(shown);
    m_clock->setText(clock);
    m_clock->setFixedWidth(_clockWidth(clock));
    // The line begins with the very text of the clock, so skipping that many characters leaves the
    // separator, the tier and the model. If the clock has five characters, the details start at
    // index 5.
    m_text->setText(line.mid(clock.size()));
    m_lock->setVisible(m_stats->tierLocked());
    setToolTip(toolTipText(*m_stats, shown));
    setAccessibleName(line);
}

QString RunStatsLine::text() const {
    return m_clock->text() + m_text->text();
}

int RunStatsLine::_clockWidth(const QString& clock) const {
    // The figures of the proportional font differ in width; the box fits the
    // widest of them in every figure's place.
    const QFontMetrics metrics(m_clock->font());
    QChar widest = u'0';
    // On equal widths the earlier digit stays, so in a font with figures of one width the result
    // is 0.
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    }
    QString sized = clock;
    // Only digits are replaced and separators keep their own width. If 8 is the widest figure,
    // 12.5 is measured as 88.8, so the box stays the same until the number of characters or a
    // separator changes.
    for (QChar& c : sized) {
        if (c.isDigit())
            c = widest;
    }
    return metrics.horizontalAdvance(sized) + 1;
}

void RunStatsLine::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _syncTheme();
}
