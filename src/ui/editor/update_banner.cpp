/*
 * Shows the release announced by the scheduler as a one-line notice and hides the banner when
 * there is none. The scheduler's change signal leads to _sync, which rebuilds the message, fits it
 * to the label and sets the visibility. The skip and dismiss buttons only call the scheduler, so
 * the banner disappears through that same path. The scheduler is held by reference and must
 * outlive the banner.
 */
#include "ui/editor/update_banner.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "updates/update_scheduler.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace {

// A circle with an arrow pointing down into a tray: "a new version to fetch".
QPixmap updateIcon(const QColor& color, int size, qreal ratio) {
    // The pixmap is allocated in device pixels but drawn in logical ones: size 18 at ratio 1.5
    // gives 27 x 27 pixels, while the coordinates below still run from 0 to 18.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    painter.setPen(QPen(color, s / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The inset leaves room for the stroke: at size 18 the outline starts at 1.44 and half the pen
    // is 0.9, so nothing is clipped at the edge.
    painter.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    painter.drawLine(QPointF(s / 2, s * 0.27), QPointF(s / 2, s * 0.66));
    QPainterPath head;
    head.moveTo(s * 0.33, s * 0.5);
    head.lineTo(s / 2, s * 0.67);
    head.lineTo(s * 0.67, s * 0.5);
    painter.drawPath(head);
    return pixmap;
}

QIcon closeIcon(const QColor& color, int size) {
    // Drawn at twice the logical size whatever the screen's ratio. For size 16 that is 32 x 32
    // pixels, with the cross running from 4.48 to 11.52 in logical units.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    const double m = size * 0.28;
    painter.drawLine(QPointF(m, m), QPointF(size - m, size - m));
    painter.drawLine(QPointF(size - m, m), QPointF(m, size - m));
    return QIcon(pixmap);
}

} // namespace

UpdateBanner::UpdateBanner(UpdateScheduler& scheduler, QWidget* parent) : QFrame(parent), m_scheduler(scheduler) {
    setObjectName(QStringLiteral("updateBanner"));
    setFixedHeight(kHeight);
    setAccessibleName(tr("Update available"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 0, 6, 0);
    layout->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(18, 18);
    m_icon->setAccessibleName(tr("Update"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("updateBannerText"));
    // The version comes from the release data; as plain text, any markup in it is shown literally
    // instead of being interpreted.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMinimumWidth(40);
    // The label's own width hint is ignored, so a long message cannot widen the window and setting
    // an elided text does not disturb the layout. The label gets what the buttons leave over, but
    // at least 40.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_text->setFont(AppTheme::font(TextStyle::bodyMedium));
    m_text->installEventFilter(this);
    m_changelog = new QPushButton(tr("View changelog"), this);
    m_changelog->setObjectName(QStringLiteral("updateBannerChangelog"));
    m_changelog->setAccessibleName(m_changelog->text());
    m_skip = new QPushButton(tr("Skip this version"), this);
    m_skip->setObjectName(QStringLiteral("updateBannerSkip"));
    m_skip->setAccessibleName(m_skip->text());
    m_dismiss = new QToolButton(this);
    m_dismiss->setObjectName(QStringLiteral("updateBannerDismiss"));
    m_dismiss->setToolTip(tr("Dismiss"));
    m_dismiss->setAccessibleName(m_dismiss->toolTip());
    m_dismiss->setIconSize(QSize(16, 16));
    m_dismiss->setCursor(Qt::PointingHandCursor);
    for (QPushButton* button : {m_changelog, m_skip})
        button->setCursor(Qt::PointingHandCursor);

    layout->addWidget(m_icon);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_changelog);
    layout->addWidget(m_skip);
    layout->addWidget(m_dismiss);

    connect(m_changelog, &QPushButton::clicked, this, &UpdateBanner::changelogRequested);
    connect(m_skip, &QPushButton::clicked, this, [this] { m_scheduler.skipCurrent(); });
    connect(m_dismiss, &QToolButton::clicked, this, [this] { m_scheduler.dismiss(); });
    connect(&m_scheduler, &StateNotifierBase::changed, this, &UpdateBanner::_sync);
    _applyTheme();
    // The signal reports only later changes, so a release that is already announced has to be
    // picked up here.
    _sync();
}

// The message must be set before _elide runs, because the visible text is derived from it. Without
// a release it becomes empty, which keeps message() in step with the hidden banner.
void UpdateBanner::_sync() {
    const std::optional<LatestRelease>& release = m_scheduler.value();
    m_message = release ? tr("Tandry Text %1 is available.").arg(release->version) : QString();
    m_text->setAccessibleName(m_message);
    m_text->setToolTip(m_message);
    _elide();
    // Hidden widgets take no room in the layout they sit in.
    setVisible(release.has_value());
}

// The icons hold fixed pixels and must be drawn again for a new palette; the background only needs
// the repaint, since paintEvent looks its colour up each time.
void UpdateBanner::_applyTheme() {
    // The texts take the same ink from the application style sheet.
    const QColor ink = themeRoleColor(palette(), SchemeRole::onSecondaryContainer);
    m_icon->setPixmap(updateIcon(ink, 18, devicePixelRatioF()));
    m_dismiss->setIcon(closeIcon(ink, 16));
    update();
}

void UpdateBanner::_elide() {
    // Elides from the full message, not from the label's current text; otherwise an ending lost at
    // a narrow width could not come back when the banner grows.
    m_text->setText(m_text->fontMetrics().elidedText(m_message, Qt::ElideRight, std::max(0, m_text->width())));
}

bool UpdateBanner::eventFilter(QObject* watched, QEvent* event) {
    // The label's width is known only once the layout has placed it.
    if (watched == m_text && event->type() == QEvent::Resize)
        _elide();
    // The resize is only observed, not consumed, so the label still handles it itself.
    return QFrame::eventFilter(watched, event);
}

void UpdateBanner::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Filled before the base class paints, so that a frame drawn by QFrame lies on top of the
    // background.
    painter.fillRect(rect(), themeRoleColor(palette(), SchemeRole::secondaryContainer));
    QFrame::paintEvent(event);
}

void UpdateBanner::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _applyTheme();
}
