/*
 * Draws the chain of transforms as a row of chips and turns clicks on them into jumpRequested(),
 * which carries the number of steps to keep applied. It does not move the cursor itself: the owner
 * passes names and cursor back in through setChain(). That call rebuilds the chips only when the
 * names differ; otherwise the same chips get new states, which is what lets their colours fade.
 * When the chain or cursor advances, the row also scrolls to its right end.
 */
#include "ui/palette/palette_chain_trail.h"

#include "ui/palette/palette_key_map.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

StepChip::StepChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(200);
    // The animation only moves m_appliedLook between 0 and 1; paintEvent() derives the colours
    // from it, so each tick needs just a repaint.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_appliedLook = v.toDouble();
        update();
    });
}

void StepChip::setState(bool applied, bool current) {
    if (!m_stateSet) {
        m_appliedLook = applied ? 1 : 0; // a new chip starts in its state
    } else if (applied != m_applied) {
        // Starts from the look on screen, not from the old end value: a chip undone when its fade
        // has reached 0.6 goes from 0.6 back to 0 without a jump.
        m_fade->stop();
        m_fade->setStartValue(m_appliedLook);
        m_fade->setEndValue(applied ? 1.0 : 0.0);
        m_fade->start();
    }
    m_stateSet = true;
    m_applied = applied;
    m_current = current;
    const QString label = text();
    // Typographic quotes around the step name.
    setToolTip(current   ? label
               : applied ? tr("Undo to \u201C%1\u201D").arg(label)
                         : tr("Redo to \u201C%1\u201D").arg(label));
    setAccessibleDescription(toolTip());
    QFont f = AppTheme::font(TextStyle::labelMedium);
    f.setWeight(current ? QFont::DemiBold : QFont::Medium);
    setFont(f);
    // The weight changes the text width and with it sizeHint(), so the layout has to ask again.
    updateGeometry();
    update();
}

QSize StepChip::sizeHint() const {
    // Leaves 10 px on either side of the centred label. The height of 24 fits inside the scroll
    // area's fixed 28.
    return QSize(fontMetrics().horizontalAdvance(text()) + 20, 24);
}

void StepChip::paintEvent(QPaintEvent*) {
    const ColorScheme theme = themeScheme(palette());
    const double t = m_appliedLook;
    const QColor undoneFill = withOpacity(theme.color(SchemeRole::surfaceContainerHighest), 0.6);
    const QColor fill = lerpColor(undoneFill, theme.color(SchemeRole::primary), t);
    // The outline fades out as the fill turns primary: at t = 0.25 it keeps three quarters of its
    // alpha, at t = 1 it is invisible.
    const QColor outline = withOpacity(theme.color(SchemeRole::outlineVariant), 1 - t);
    const QColor ink =
        lerpColor(withOpacity(theme.color(SchemeRole::onSurfaceVariant), 0.7), theme.color(SchemeRole::onPrimary), t);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    // The half-pixel inset keeps the 1 px pen, which is centred on the path, inside the widget
    // instead of clipped at its edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

PaletteChainTrail::PaletteChainTrail(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("paletteChainTrail"));
    setAccessibleName(tr("Chain of applied transforms"));
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("chainBackToSource"));
    m_back->setToolTip(tr("Back to source text"));
    m_back->setAccessibleName(m_back->toolTip());
    m_back->setFocusPolicy(Qt::NoFocus);
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(16, 16));

    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_row = new QWidget();
    m_row->setObjectName(QStringLiteral("chainSteps"));
    m_row->setAttribute(Qt::WA_TranslucentBackground);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(4);
    // This stretch stays the last item and keeps the chips to the left; setChain() inserts
    // everything in front of it.
    m_rowLayout->addStretch(1);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_row);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The hidden bar still holds the scroll range and position, and m_autoScroll moves the row
    // through it.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(28);
    m_scroll->setObjectName(QStringLiteral("paletteChainScroll"));

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("chainHints"));
    setTextTone(m_hint, TextTone::secondary);
    m_hint->setFont(AppTheme::font(TextStyle::bodySmall));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 12, 4);
    layout->setSpacing(6);
    layout->addWidget(m_back);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_hint);

    m_autoScroll = new QVariantAnimation(this);
    m_autoScroll->setDuration(kAutoScrollMs);
    m_autoScroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_autoScroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_scroll->horizontalScrollBar()->setValue(v.toInt()); });
    // Zero steps applied means the source text.
    connect(m_back, &QToolButton::clicked, this, [this] { Q_EMIT jumpRequested(0); });
    _syncTheme();
}

// Chevron pixmaps have their colour baked in, so this runs after each rebuild as well as on a
// palette change; a new chevron has no picture until then.
void PaletteChainTrail::_syncTheme() {
    const QColor muted = themeRoleColor(palette(), SchemeRole::onSurfaceVariant);
    m_back->setIcon(appIcon(AppIcon::link, muted, 16));
    for (QLabel* chevron : m_chevrons)
        chevron->setPixmap(appIcon(AppIcon::chevronRight, withOpacity(muted, 0.5), 14).pixmap(14, 14));
}

// Undo is offered when a step lies before the cursor and redo when one lies after it. With three
// steps, cursor 2 shows both, cursor 3 drops redo and cursor 0 drops undo.
QString PaletteChainTrail::hintText(qsizetype stepCount, qsizetype cursor) {
    QStringList parts{paletteKeyLabel(PaletteKey::accept) + tr(" accept")};
    if (cursor > 0)
        parts << paletteKeyLabel(PaletteKey::undo) + tr(" undo");
    if (cursor < stepCount)
        parts << paletteKeyLabel(PaletteKey::redo) + tr(" redo");
    return parts.join(QStringLiteral(" · "));
}

void PaletteChainTrail::setChain(const QStringList& stepNames, qsizetype cursor, bool showHints) {
    // Compared before m_names and m_cursor are overwritten. m_cursor starts at -1, so a first call
    // with cursor 0 or more counts as growth too.
    const bool grew = stepNames.size() > m_names.size() || cursor > m_cursor;
    if (stepNames != m_names) {
        // Deletion is deferred because a chip's own click can lead back here through
        // jumpRequested(), while that chip is still emitting.
        for (StepChip* chip : m_chips)
            chip->deleteLater();
        for (QLabel* chevron : m_chevrons)
            chevron->deleteLater();
        m_chips.clear();
        m_chevrons.clear();
        for (qsizetype i = 0; i < stepNames.size(); ++i) {
            if (i > 0) {
                auto* chevron = new QLabel(m_row);
                chevron->setFixedSize(14, 14);
                m_rowLayout->insertWidget(m_rowLayout->count() - 1, chevron);
                m_chevrons.append(chevron);
            }
            auto* chip = new StepChip(stepNames[i], m_row);
            chip->setObjectName(QStringLiteral("chainStep%1").arg(i));
            // Clicking a chip keeps it and the steps before it: the chip at index 1 asks for 2
            // applied steps.
            connect(chip, &StepChip::clicked, this, [this, i] { Q_EMIT jumpRequested(i + 1); });
            m_rowLayout->insertWidget(m_rowLayout->count() - 1, chip);
            m_chips.append(chip);
        }
        m_names = stepNames;
        _syncTheme();
    }
    // With three steps and cursor 2, chips 0 and 1 are applied, chip 1 is current and chip 2 is
    // undone.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setState(i < cursor, cursor == i + 1);
    m_cursor = cursor;
    m_hint->setText(hintText(stepNames.size(), cursor));
    m_hint->setVisible(showHints);
    if (grew) {
        // After the new chips are laid out: bring the newest into view.
        QTimer::singleShot(0, this, [this] {
            QScrollBar* bar = m_scroll->horizontalScrollBar();
            m_autoScroll->stop();
            m_autoScroll->setStartValue(bar->value());
            m_autoScroll->setEndValue(bar->maximum());
            m_autoScroll->start();
        });
    }
}

void PaletteChainTrail::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _syncTheme();
}
