/*
 * Shows captured text as one elided line, or a warning when there is none. setCapturedText
 * shortens the text and keeps the result in m_shown and m_empty, and paintEvent draws from those
 * two alone. Control characters are replaced only while painting, so shownText, the tooltip and
 * the accessible name carry the unreplaced text.
 */
#include "ui/palette/palette_source_strip.h"

#include "core/utils/visible_characters.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QPainter>
#include <QStyle>

namespace {

// Control and direction characters as something visible and inert.
QString visibleCharacters(QStringView text) {
    QString out;
    // The extra two units are for the isolate marks around the text.
    out.reserve(text.size() + 2);
    out += QChar(0x2066); // LEFT-TO-RIGHT ISOLATE: the strip reads left to right whatever the text holds
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r')
            out += QChar(0x23CE); // ⏎
        else
            appendVisibleCharacter(out, c);
    }
    out += QChar(0x2069); // POP DIRECTIONAL ISOLATE
    return out;
}

} // namespace

PaletteSourceStrip::PaletteSourceStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("paletteSourceStrip"));
    setFixedHeight(28);
    setLayoutDirection(Qt::LeftToRight);
    setCapturedText(QString());
}

QString PaletteSourceStrip::displayText(const QString& text) {
    // Counts UTF-16 units: 80 are shown whole, while 81 become the first 80 plus three dots.
    if (text.size() > kMaxShownUnits)
        return QStringView(text).left(kMaxShownUnits).toString() + QStringLiteral("...");
    return text;
}

void PaletteSourceStrip::setCapturedText(const QString& text) {
    const bool empty = text.isEmpty();
    // Only the first units are ever looked at: a 10 MB capture costs nothing here.
    const QString shown =
        empty ? tr("No text captured — select text in the source app and try again.") : displayText(text);
    // Long texts with the same first 80 units end here, as nothing visible differs. m_empty is
    // compared too because a captured text could read exactly like the warning.
    if (shown == m_shown && empty == m_empty)
        return;
    m_shown = shown;
    if (empty != m_empty) {
        m_empty = empty;
        setProperty("empty", empty);
        // A style sheet rule that depends on a dynamic property is evaluated again only when the
        // widget is repolished.
        style()->unpolish(this);
        style()->polish(this);
    }
    setAccessibleName(empty ? m_shown : tr("Captured text: %1").arg(m_shown));
    setToolTip(empty ? QString() : m_shown);
    update();
}

void PaletteSourceStrip::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const ColorScheme theme = themeScheme(palette());
    QRect area = rect().adjusted(14, 0, -14, 0);
    if (m_empty) {
        const QColor ink = theme.color(SchemeRole::onErrorContainer);
        paintAppIcon(painter, AppIcon::warning, QRectF(area.left(), area.center().y() - 7, 14, 14), ink);
        // 14 for the icon and 6 for the gap.
        area.setLeft(area.left() + 20);
        const QFont font = AppTheme::font(TextStyle::bodySmall);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(m_shown, Qt::ElideRight, area.width()));
        return;
    }
    const QFont font = AppTheme::monospaceFont(12);
    painter.setFont(font);
    painter.setPen(theme.color(SchemeRole::onSurfaceVariant));
    // Replacement comes before eliding, so the width is measured on the characters that are drawn.
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(visibleCharacters(m_shown), Qt::ElideRight, area.width()));
}
