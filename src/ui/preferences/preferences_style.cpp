/*
 * Creates the labels, rows, buttons and scroll areas that settings pages are put together from.
 * Builders tag widgets with dynamic properties such as "divider" or "filled", which style sheet
 * rules can match, and set accessible names from the visible text. Icon buttons also store which
 * icon they carry, because the drawn picture has a fixed colour. refreshIcons later reads those
 * tags to draw the icons again, so a builder and refreshIcons must agree on property names and
 * colour roles.
 */
#include "ui/preferences/preferences_style.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace preferences_ui {

namespace {
QColor iconColor(const QWidget* widget) {
    // Without a widget the application palette serves, so a button may be built before it has a
    // parent.
    return (widget ? widget->palette() : QApplication::palette()).color(QPalette::ButtonText);
}
} // namespace

QLabel* sectionHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("sectionHeading", true);
    QFont font = AppTheme::font(TextStyle::labelLarge);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setAccessibleName(text);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

QLabel* subduedText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    setTextTone(label, TextTone::secondary);
    label->setWordWrap(true);
    label->setFont(AppTheme::font(TextStyle::bodySmall));
    label->setAccessibleName(text);
    return label;
}

QLabel* errorText(QWidget* parent) {
    auto* label = new QLabel(parent);
    setTextTone(label, TextTone::error);
    label->setWordWrap(true);
    label->setFont(AppTheme::font(TextStyle::bodySmall));
    // Hidden explicitly, so showing the parent later does not reveal an empty label. setErrorText
    // makes it visible once there is text.
    label->setVisible(false);
    return label;
}

void setErrorText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
    // A hidden label takes no room in a layout, so clearing the error also closes the gap it left.
    label->setVisible(!text.isEmpty());
}

// Lays the texts out in a stretching column with the control after them. A null control gives a
// row of text only, and an empty subtitle leaves out the second label.
QWidget* settingRow(const QString& title, const QString& subtitle, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, row);
    titleLabel->setProperty("settingTitle", true);
    titleLabel->setFont(AppTheme::font(TextStyle::bodyLarge));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        QLabel* sub = subduedText(subtitle, row);
        texts->addWidget(sub);
    }
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(16);
    layout->addLayout(texts, 1);
    if (control) {
        // The row takes ownership of the control. Its accessible name is replaced by the row's
        // title, so a name set beforehand is lost.
        control->setParent(row);
        control->setAccessibleName(title);
        if (!subtitle.isEmpty())
            control->setAccessibleDescription(subtitle);
        layout->addWidget(control, 0, Qt::AlignVCenter);
    }
    return row;
}

QToolButton* iconButton(AppIcon icon, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(appIcon(icon, iconColor(parent)));
    // The icon is kept as an int, which refreshIcons casts back to AppIcon. Without this property
    // the button would keep its first colour after a theme switch.
    button->setProperty("appIcon", int(icon));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* outlinedButton(AppIcon icon, const QString& text, QWidget* parent) {
    auto* button =
        new QPushButton(appIcon(icon, themeRoleColor(QApplication::palette(), SchemeRole::primary)), text, parent);
    button->setProperty("outlined", true);
    button->setProperty("appIcon", int(icon));
    // Tells refreshIcons to use the primary colour again; otherwise the next refresh would turn
    // the icon to the plain button text colour.
    button->setProperty("primaryIcon", true);
    button->setAccessibleName(text);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in a field
    // could then press this one.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* textButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("textButton", true);
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Searches all descendants of the root but not the root itself, so a button passed as root is left
// as it is. The root's palette is used for each button found, even one that has a palette of its
// own.
void refreshIcons(QWidget* root) {
    const QPalette palette = root->palette();
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        const QVariant icon = button->property("appIcon");
        // Buttons without the tag were not made by the icon builders and keep the icon they have.
        if (!icon.isValid())
            continue;
        // A missing "primaryIcon" property reads as false, so icon-only buttons get the button
        // text colour.
        const QColor color = button->property("primaryIcon").toBool() ? themeRoleColor(palette, SchemeRole::primary)
                                                                      : palette.color(QPalette::ButtonText);
        button->setIcon(appIcon(AppIcon(icon.toInt()), color));
    }
}

ScrolledForm scrolledForm(QWidget* dialog, const QString& accessibleName, int contentWidth) {
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setAccessibleName(accessibleName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("plain", true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    // The area resizes its widget, but the fixed width limits that to the height.
    content->setFixedWidth(contentWidth);
    scroll->setWidget(content);
    // Sideways scrolling is off, so content wider than the view would be cut off. The minimum
    // leaves 12 pixels beside the content: a width of 400 gives an area of at least 412.
    scroll->setMinimumWidth(contentWidth + 12);
    return {scroll, content};
}

ConfirmButtons confirmButtons(QWidget* dialog, const QString& confirmText, const QString& confirmObjectName) {
    // Free functions have no tr(), so the translation context is named here; changing it would
    // lose the existing translations of this text.
    auto* cancel = new QPushButton(QCoreApplication::translate("PreferencesDialogs", "Cancel"), dialog);
    cancel->setAccessibleName(cancel->text());
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(confirmText, dialog);
    confirm->setObjectName(confirmObjectName);
    confirm->setAccessibleName(confirmText);
    confirm->setProperty("filled", true);
    confirm->setAutoDefault(false);
    // The layout has no parent yet: the caller must add it to the dialog's layout. No click is
    // connected here either, so the caller wires up both buttons.
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(confirm);
    return {cancel, confirm, row};
}

} // namespace preferences_ui
