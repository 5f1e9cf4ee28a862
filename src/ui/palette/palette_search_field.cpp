/*
 * Wraps a line edit and shows the vim mode next to it. The mode arrives through setMode, which
 * sets the hint and passes the mode on to the badge. Text typed by the user leaves through
 * edited(), while text set from outside raises no such signal, so a controller that answers an
 * edit by setting the text starts no loop.
 */
#include "ui/palette/palette_search_field.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

VimModeBadge::VimModeBadge(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("vimModeBadge"));
    QFont font = AppTheme::font(TextStyle::labelSmall);
    font.setWeight(QFont::Bold);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    setFixedHeight(20);
    // Needs the font set above, since setMode measures the text with it to fix the width.
    setMode(PaletteVimMode::normal);
}

void VimModeBadge::setMode(PaletteVimMode mode) {
    m_mode = mode;
    setText(mode == PaletteVimMode::insert ? tr("INSERT") : tr("NORMAL"));
    setAccessibleName(tr("Vim mode: %1").arg(text()));
    // Adds 7 pixels on each side of the centred text: a word 46 wide makes a badge of 60.
    setFixedWidth(fontMetrics().horizontalAdvance(text()) + 14);
    update();
}

// Replaces QLabel's own painting entirely: the pill is filled without an outline first, then the
// text is drawn over it in the matching colour.
void VimModeBadge::paintEvent(QPaintEvent*) {
    const ColorScheme theme = themeScheme(palette());
    const bool insert = m_mode == PaletteVimMode::insert;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.color(insert ? SchemeRole::primaryContainer : SchemeRole::surfaceContainerHighest));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setPen(theme.color(insert ? SchemeRole::onPrimaryContainer : SchemeRole::onSurfaceVariant));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

PaletteSearchField::PaletteSearchField(QWidget* parent) : QWidget(parent) {
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("paletteSearchField"));
    m_edit->setAccessibleName(tr("Search transforms"));
    m_edit->setFont(AppTheme::font(TextStyle::bodyLarge));
    m_edit->setFrame(false);
    m_badge = new VimModeBadge(this);
    m_badge->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 12, 0);
    layout->setSpacing(6);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_badge);
    // textEdited, unlike textChanged, is not emitted for setText calls.
    connect(m_edit, &QLineEdit::textEdited, this, &PaletteSearchField::edited);
    _syncTheme();
    setMode(std::nullopt);
}

void PaletteSearchField::_syncTheme() {
    const QIcon icon = appIcon(AppIcon::search, themeRoleColor(palette(), SchemeRole::onSurfaceVariant), 18);
    // The action is created once, on the call from the constructor; later calls only swap its
    // icon, as adding it again would put a second icon in the field.
    if (!m_searchIcon) {
        m_searchIcon = m_edit->addAction(icon, QLineEdit::LeadingPosition);
        m_searchIcon->setText(tr("Search"));
        // The field draws the icon as a small button of its own.
        for (QToolButton* button : m_edit->findChildren<QToolButton*>())
            button->setAccessibleName(tr("Search"));
    } else
        m_searchIcon->setIcon(icon);
}

void PaletteSearchField::setMode(std::optional<PaletteVimMode> mode) {
    // m_mode starts out empty, the same value the constructor passes in. Without m_modeSet that
    // first call would return here and leave the field without a hint.
    if (m_modeSet && mode == m_mode)
        return;
    m_modeSet = true;
    m_mode = mode;
    // No vim mode and insert mode share the plain hint, since typing searches in both.
    m_edit->setPlaceholderText(mode == PaletteVimMode::normal ? tr("Press i to search · j / k to move · Enter to apply")
                                                              : tr("Search transforms..."));
    m_badge->setVisible(mode.has_value());
    if (mode)
        m_badge->setMode(*mode);
}

void PaletteSearchField::setText(const QString& text) {
    // QLineEdit::setText moves the cursor to the end and drops the selection and undo history,
    // even for equal text. Skipping it lets the user's own edit come back without disturbing the
    // cursor.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void PaletteSearchField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _syncTheme();
}
