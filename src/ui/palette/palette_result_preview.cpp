/*
 * Shows one run's result on two levels of stacked pages: the outer stack switches between the
 * normal view and the error box, the inner one between the waiting label and the text. The run's
 * state comes in through setState and its output through setText, independently of each other.
 * Whichever arrives, _syncBody picks the inner page again from both. The text view reports what it
 * really shows through shownTextChanged, which drives the truncation notice.
 */
#include "ui/palette/palette_result_preview.h"

#include "ui/palette/palette_key_map.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/streaming_text_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The parent owns the returned label. The tone is given as a role instead of a fixed colour.
QLabel* smallLabel(const QString& text, TextTone tone, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppTheme::font(TextStyle::bodySmall));
    setTextTone(label, tone);
    return label;
}

} // namespace

PaletteResultPreview::PaletteResultPreview(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("paletteResultPreview"));
    setAccessibleName(tr("Preview"));
    m_pages = new QStackedWidget(this);

    auto* normal = new QWidget(m_pages);
    m_title = smallLabel(tr("Preview"), TextTone::secondary, normal);
    m_bolt = new QLabel(normal);
    m_bolt->setFixedSize(14, 14);
    m_yolo = smallLabel(tr("YOLO — applies when done"), TextTone::accent, normal);
    m_yolo->setObjectName(QStringLiteral("previewYolo"));
    m_progress = new BusyIndicator(14, normal);
    m_chain = new QToolButton(normal);
    m_chain->setObjectName(QStringLiteral("previewChainButton"));
    m_chain->setToolTip(tr("Use as next input  (Tab)"));
    m_chain->setAccessibleName(m_chain->toolTip());
    m_chain->setFocusPolicy(Qt::NoFocus);
    m_chain->setAutoRaise(true);
    m_chain->setIconSize(QSize(16, 16));
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_bolt);
    titleRow->addWidget(m_yolo);
    titleRow->addWidget(m_progress);
    titleRow->addStretch(1);
    titleRow->addWidget(m_chain);

    m_bodyPages = new QStackedWidget(normal);
    m_generating = new QLabel(tr("Generating…"), m_bodyPages);
    m_generating->setObjectName(QStringLiteral("previewGenerating"));
    setTextTone(m_generating, TextTone::secondary);
    m_generating->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_body = new StreamingTextView(m_bodyPages);
    m_body->setObjectName(QStringLiteral("previewText"));
    m_body->setAccessibleName(tr("Preview text"));
    // Also keeps a click on the text from taking the focus away from the search field.
    m_body->setFocusPolicy(Qt::NoFocus); // keys stay with the palette
    m_body->setFont(AppTheme::monospaceFont(12));
    m_body->setFrameShape(QFrame::NoFrame);
    // _syncBody selects these pages by number: 0 is the waiting label, 1 the text.
    m_bodyPages->addWidget(m_generating);
    m_bodyPages->addWidget(m_body);

    m_truncated = smallLabel(QString(), TextTone::secondary, normal);
    m_truncated->setObjectName(QStringLiteral("previewTruncated"));
    // Stays hidden until _onShownTextChanged finds that the text was cut.
    m_truncated->hide();
    m_footer = smallLabel(QString(), TextTone::secondary, normal);
    m_footer->setObjectName(QStringLiteral("previewFooter"));
    auto* column = new QVBoxLayout(normal);
    column->setContentsMargins(14, 6, 10, 6);
    column->setSpacing(4);
    column->addLayout(titleRow);
    // Only the body stretches, so extra preview height goes to the text while the title row and
    // the footer keep theirs.
    column->addWidget(m_bodyPages, 1);
    column->addWidget(m_truncated);
    column->addWidget(m_footer);

    auto* failure = new QWidget(m_pages);
    m_errorIcon = new QLabel(failure);
    m_errorIcon->setFixedSize(16, 16);
    m_errorText = smallLabel(QString(), TextTone::onError, failure);
    m_errorText->setObjectName(QStringLiteral("previewError"));
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* errorRow = new QHBoxLayout(failure);
    errorRow->setContentsMargins(14, 10, 14, 10);
    errorRow->setSpacing(8);
    errorRow->addWidget(m_errorIcon, 0, Qt::AlignTop);
    errorRow->addWidget(m_errorText, 1);

    // setState selects these pages by number: 0 is the normal view, 1 the error box.
    m_pages->addWidget(normal);
    m_pages->addWidget(failure);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    connect(m_body, &StreamingTextView::shownTextChanged, this, &PaletteResultPreview::_onShownTextChanged);
    connect(m_chain, &QToolButton::clicked, this, &PaletteResultPreview::chainClicked);
    _syncTheme();
    // Must come last: it touches widgets of both pages, and it gives the footer its first text.
    setState(State{});
}

// The pixmaps have their colours baked in, so they are drawn anew from the current palette at
// construction and after each palette change.
void PaletteResultPreview::_syncTheme() {
    const ColorScheme theme = themeScheme(palette());
    m_chain->setIcon(appIcon(AppIcon::link, theme.color(SchemeRole::onSurfaceVariant), 16));
    m_bolt->setPixmap(appIcon(AppIcon::bolt, theme.color(SchemeRole::primary), 14).pixmap(14, 14));
    m_errorIcon->setPixmap(appIcon(AppIcon::error, theme.color(SchemeRole::onErrorContainer), 16).pixmap(16, 16));
}

// The order of the tests matters: text may already exist while a run is still streaming, and then
// only cancelling is offered, not accepting or chaining. Key names come from the key map, so
// changed bindings show up here without an edit.
QString PaletteResultPreview::footerText(const State& state) {
    if (state.isStreaming && state.applyWhenDone)
        return tr("Streaming result… applies automatically when done · Esc to cancel");
    if (state.isStreaming)
        return tr("Streaming result… · Esc to cancel");
    if (state.hasText)
        return paletteKeyLabel(PaletteKey::select) + tr(" to accept · ") + paletteKeyLabel(PaletteKey::chain) +
               tr(" to chain · ") + paletteKeyLabel(PaletteKey::undo) + tr(" to discard") + QStringLiteral(" · ") +
               tr("Esc to cancel");
    return tr("Esc to cancel");
}

void PaletteResultPreview::setState(const State& state) {
    m_state = state;
    const bool failed = state.error.has_value();
    // Style sheet rules that depend on a dynamic property are not re-evaluated when it changes;
    // unpolish and polish force that. It is done only on a real change, since repolishing is
    // costly. Before the first failure the property is unset and reads as false.
    if (property("failed").toBool() != failed) {
        setProperty("failed", failed);
        style()->unpolish(this);
        style()->polish(this);
    }
    m_pages->setCurrentIndex(failed ? 1 : 0);
    if (failed) {
        m_errorText->setText(*state.error);
        m_errorText->setAccessibleName(*state.error);
        // The normal page is hidden now, so its widgets keep their old values; the next state
        // without an error sets them all again.
        return;
    }
    m_bolt->setVisible(state.applyWhenDone);
    m_yolo->setVisible(state.applyWhenDone);
    m_progress->setVisible(state.isStreaming);
    // The caller's canChain is not enough: the button also needs text and a finished run.
    m_chain->setVisible(state.hasText && !state.isStreaming && state.canChain);
    m_footer->setText(footerText(state));
    _syncBody();
}

void PaletteResultPreview::_syncBody() {
    // Asks the text view instead of m_state.hasText, because text and state arrive through
    // separate calls. A finished run with no output shows the empty text page, not the waiting
    // label.
    const bool waiting = m_state.isStreaming && !m_body->hasText();
    m_bodyPages->setCurrentIndex(waiting ? 0 : 1);
}

void PaletteResultPreview::setText(const QString& wholeText) {
    m_body->setStreamText(wholeText);
    _syncBody();
}

void PaletteResultPreview::flushText() {
    m_body->flush();
}

void PaletteResultPreview::_onShownTextChanged() {
    const bool truncated = m_body->isTruncated();
    // The wording is rebuilt only when it will be seen. %L1 and %L2 format the numbers for the
    // locale, so 20000 reads 20,000 in English.
    if (truncated)
        m_truncated->setText(tr("Showing the first %L1 of %L2 characters; accepting uses the whole result.")
                                 .arg(StreamingTextView::kMaxShownUnits)
                                 .arg(m_body->totalLength()));
    m_truncated->setVisible(truncated);
    _syncBody();
}

// Returns what the view holds at this moment, which can lag behind the last setText and be shorter
// than the whole result. Don't use it as the result to accept.
QString PaletteResultPreview::shownText() const {
    return m_body->toPlainText();
}

void PaletteResultPreview::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _syncTheme();
}
