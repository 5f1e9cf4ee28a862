/*
 * Shows the result of a transform as one of three stacked pages: a hint, the streamed text or an
 * error. setState is the single entry for new content; it derives the page, the buttons, the
 * counts and the run statistics from one State value. The truncation notice and the footer's
 * layout follow later signals from the text view and the counter, and the footer is also fitted
 * again on resize.
 */
#include "ui/editor/text_output_pane.h"

#include "ui/editor/run_stats_line.h"
#include "ui/editor/text_stats_counter.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/streaming_text_view.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* iconButton(const QString& toolTip, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

TextOutputPane::TextOutputPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("textOutputPane"));
    m_title = new QLabel(tr("Output"), this);
    m_title->setFont(AppTheme::font(TextStyle::titleSmall));
    setTextTone(m_title, TextTone::secondary);
    m_progress = new BusyIndicator(16, this);
    m_copied = new QLabel(tr("Copied to clipboard"), this);
    m_copied->setObjectName(QStringLiteral("copiedNotice"));
    setTextTone(m_copied, TextTone::accent);
    m_copied->setFont(AppTheme::font(TextStyle::labelMedium));
    m_copied->hide();
    m_useAsInput = iconButton(tr("Use as input"), "useAsInputButton", this);
    m_copy = iconButton(tr("Copy to clipboard"), "copyOutputButton", this);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(m_title);
    header->addWidget(m_progress);
    header->addStretch(1);
    header->addWidget(m_copied);
    header->addWidget(m_useAsInput);
    header->addWidget(m_copy);
    auto* headerBox = new QWidget(this);
    headerBox->setFixedHeight(40);
    headerBox->setLayout(header);

    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("outputBox"));
    m_body = new QStackedWidget(m_box);
    m_hint = new QLabel(m_body);
    m_hint->setObjectName(QStringLiteral("outputHint"));
    setTextTone(m_hint, TextTone::secondary);
    m_hint->setFont(AppTheme::monospaceFont(13));
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hint->setMargin(10);
    m_result = new StreamingTextView(m_body);
    m_result->setObjectName(QStringLiteral("outputText"));
    m_result->setAccessibleName(tr("Output"));
    m_result->setFont(AppTheme::monospaceFont(13));
    m_result->setFrameShape(QFrame::NoFrame);
    m_error = new QLabel(m_body);
    m_error->setObjectName(QStringLiteral("outputError"));
    setTextTone(m_error, TextTone::onError);
    m_error->setFont(AppTheme::font(TextStyle::bodyMedium));
    m_error->setWordWrap(true);
    // An error message may contain angle brackets or other markup, which has to appear literally.
    m_error->setTextFormat(Qt::PlainText);
    // The copy button is hidden after a failure, so selecting the message is the way to copy it
    // from here.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_error->setMargin(10);
    m_body->addWidget(m_hint);
    m_body->addWidget(m_result);
    m_body->addWidget(m_error);
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    boxLayout->addWidget(m_body);

    m_truncated = new QLabel(this);
    m_truncated->setObjectName(QStringLiteral("outputTruncated"));
    setTextTone(m_truncated, TextTone::secondary);
    m_truncated->setFont(AppTheme::font(TextStyle::bodySmall));
    m_truncated->setWordWrap(true);
    m_truncated->hide();
    m_stats = new QLabel(this);
    m_stats->setObjectName(QStringLiteral("outputStats"));
    setTextTone(m_stats, TextTone::secondary);
    m_stats->setFont(AppTheme::font(TextStyle::bodySmall));
    m_runStats = new RunStatsLine(this);
    m_footer = new QGridLayout();
    m_footer->setContentsMargins(0, 0, 0, 0);
    m_footer->setHorizontalSpacing(12);
    m_footer->setVerticalSpacing(2);
    // Puts both labels in the grid and gives m_footerWrapped its first value, which _syncFooter
    // compares against later.
    _placeFooter(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 10);
    column->setSpacing(6);
    column->addWidget(headerBox);
    column->addWidget(m_box, 1);
    column->addWidget(m_truncated);
    column->addLayout(m_footer);

    m_counter = new TextStatsCounter(this);
    m_stats->setText(m_counter->stats());
    connect(m_counter, &TextStatsCounter::statsChanged, this, [this](const QString& stats) {
        m_stats->setText(stats);
        // New counts can make the label wider or narrower, which may change whether the footer
        // still fits on one line.
        _syncFooter();
    });
    m_copiedTimer = new QTimer(this);
    m_copiedTimer->setSingleShot(true);
    m_copiedTimer->setInterval(kCopiedNoticeMs);
    connect(m_copiedTimer, &QTimer::timeout, m_copied, &QWidget::hide);
    connect(m_useAsInput, &QToolButton::clicked, this, &TextOutputPane::useAsInputClicked);
    connect(m_copy, &QToolButton::clicked, this, [this] {
        // Directly connected receivers have run by the time the notice appears, since the signal
        // is emitted first.
        Q_EMIT copyClicked();
        m_copied->show();
        // Starting the single-shot timer again resets it, so a second click keeps the notice up
        // for a full interval from that click.
        m_copiedTimer->start();
    });
    connect(m_result, &StreamingTextView::shownTextChanged, this, &TextOutputPane::_onTruncationChanged);
    _syncTheme();
    // This comes last because setState uses the pages, the counter, the run statistics and the
    // footer, all of which must exist by now.
    setState(State{});
}

void TextOutputPane::_syncTheme() {
    const ColorScheme theme = themeScheme(palette());
    const QColor muted = theme.color(SchemeRole::onSurfaceVariant);
    m_useAsInput->setIcon(appIcon(AppIcon::arrowBack, muted, 18));
    m_copy->setIcon(appIcon(AppIcon::copy, muted, 18));
}

QString TextOutputPane::hintText(bool isRunning) {
    return isRunning ? tr("Generating…") : tr("Select a transform to see the result...");
}

void TextOutputPane::setState(const State& state) {
    m_state = state;
    const bool failed = state.error.has_value();
    // An error replaces whatever came before it: nothing to copy or reuse.
    const bool hasOutput = !state.output.isEmpty() && !failed;
    m_progress->setVisible(state.isRunning);
    m_useAsInput->setVisible(hasOutput && !state.isRunning);
    m_copy->setVisible(hasOutput);
    // Output that disappears takes the notice with it, so a new run does not start under a message
    // about the old result.
    if (!hasOutput)
        m_copied->hide();
    // The style does not look at a changed dynamic property by itself, so the box is unpolished
    // and polished again for the new look. The comparison avoids that work on each streamed
    // update. A property that was never set reads as false, so a first state without an error
    // changes nothing.
    if (m_box->property("failed").toBool() != failed) {
        m_box->setProperty("failed", failed);
        m_box->style()->unpolish(m_box);
        m_box->style()->polish(m_box);
    }
    // On failure the view is emptied as well as covered, so no earlier result stays behind the
    // error page.
    m_result->setStreamText(failed ? QString() : state.output);
    if (failed) {
        m_error->setText(*state.error);
        m_error->setAccessibleName(*state.error);
        m_body->setCurrentWidget(m_error);
    } else if (!hasOutput) {
        // Empty output without an error lands here both before a run and during one, and isRunning
        // chooses between the two hints.
        m_hint->setText(hintText(state.isRunning));
        m_body->setCurrentWidget(m_hint);
    } else {
        m_body->setCurrentWidget(m_result);
    }
    const QString output = failed ? QString() : state.output;
    // The lambda holds its own copy of the string, so the counter can call it after this method
    // has returned and the caller's state is gone. QString shares its data, which makes that copy
    // cheap even for a long result.
    m_counter->textChanged(output.size(), [output] { return output; });
    m_runStats->setStats(state.runStats);
    // This must follow setStats, which can show, hide or resize the run statistics that the fit
    // depends on.
    _syncFooter();
}

void TextOutputPane::_placeFooter(bool wrapped) {
    m_footerWrapped = wrapped;
    // Each widget leaves the grid before it is added again, so it never has two entries in it. On
    // the first call neither is in the grid yet, and removing them does nothing.
    m_footer->removeWidget(m_stats);
    m_footer->removeWidget(m_runStats);
    m_footer->addWidget(m_stats, 0, 0, Qt::AlignLeft);
    if (wrapped)
        m_footer->addWidget(m_runStats, 1, 0, Qt::AlignRight);
    else
        m_footer->addWidget(m_runStats, 0, 1, Qt::AlignRight);
}

void TextOutputPane::_syncFooter() {
    // The two parts sit at the two ends of one line while they fit, else the
    // run statistics move to a line of their own.
    const int needed = m_stats->sizeHint().width() + m_footer->horizontalSpacing() +
                       (!m_runStats->isHidden() ? m_runStats->sizeHint().width() : 0);
    // The 24 is the column's left and right margins of 12 each, so it must change along with them.
    // With counts 180 wide, a spacing of 12 and run statistics 200 wide, 392 is needed: a pane of
    // 416 has exactly that and stays on one line, while one of 410 leaves 386 and wraps.
    const int available = width() - 24;
    // isHidden reports only an explicit hide, so the test also holds before the window is shown,
    // when isVisible would be false for each child.
    const bool wrap = !m_runStats->isHidden() && needed > available;
    // The grid is rebuilt only when the answer changes, so an ordinary resize step does not
    // disturb the layout.
    if (wrap != m_footerWrapped)
        _placeFooter(wrap);
}

void TextOutputPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _syncFooter();
}

void TextOutputPane::flush() {
    m_result->flush();
}

void TextOutputPane::_onTruncationChanged() {
    const bool truncated = m_result->isTruncated();
    // The wording is refreshed only while the text is cut; otherwise the old words stay in the
    // hidden label. The L in %L1 and %L2 formats the numbers with the locale's digit grouping.
    if (truncated)
        m_truncated->setText(
            tr("Showing the first %L1 of %L2 characters; \"Copy to clipboard\" copies the whole result.")
                .arg(StreamingTextView::kMaxShownUnits)
                .arg(m_result->totalLength()));
    m_truncated->setVisible(truncated);
}

QWidget* TextOutputPane::progress() const {
    return m_progress;
}

QWidget* TextOutputPane::shownBody() const {
    // Gives the hint, the text view or the error label, whichever setState chose last.
    return m_body->currentWidget();
}

void TextOutputPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _syncTheme();
}
