#include "ui/preferences/preferences_style.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace preferences_ui {

namespace {
QString hex(const QColor& color) {
    return color.name(QColor::HexRgb);
}
QString rgba(const QColor& color, double opacity) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}
QColor iconColor(const QWidget* widget) {
    return (widget ? widget->palette() : QApplication::palette()).color(QPalette::ButtonText);
}
} // namespace

QString styleSheet(const AppTheme& theme) {
    const auto c = [&theme](SchemeRole role) { return hex(theme.color(role)); };
    QString s;
    s += QStringLiteral("#preferencesDialog { background: %1; }\n").arg(c(SchemeRole::surface));
    s += QStringLiteral("#preferencesSidebar { background: %1; border-right: 1px solid %2; }\n")
             .arg(c(SchemeRole::surfaceContainerLow), c(SchemeRole::outlineVariant));
    s += QStringLiteral(
             "#preferencesSections { background: transparent; border: none; outline: none; }\n"
             "#preferencesSections::item { padding: 8px 10px; margin: 1px 0; border-radius: 8px; color: %1; }\n"
             "#preferencesSections::item:hover { background: %2; }\n"
             "#preferencesSections::item:selected { background: %3; color: %4; }\n")
             .arg(c(SchemeRole::onSurfaceVariant), rgba(theme.color(SchemeRole::onSurfaceVariant), 0.08),
                  c(SchemeRole::secondaryContainer), c(SchemeRole::onSecondaryContainer));
    s += QStringLiteral("#preferencesTitle { color: %1; font-size: 16px; font-weight: 600; }\n"
                        "#preferencesHeader { color: %1; font-size: 18px; font-weight: 600; }\n")
             .arg(c(SchemeRole::onSurface));
    s += QStringLiteral(
             "#preferencesContent, #preferencesContent > QWidget > QWidget { background: %1; border: none; }\n")
             .arg(c(SchemeRole::surface));
    s += QStringLiteral("QLabel[sectionHeading=\"true\"] { color: %1; font-size: 13px; font-weight: 600; }\n")
             .arg(c(SchemeRole::primary));
    s +=
        QStringLiteral("QLabel[settingTitle=\"true\"] { color: %1; font-size: 14px; }\n").arg(c(SchemeRole::onSurface));
    s += QStringLiteral("QLabel[subdued=\"true\"] { color: %1; font-size: 12px; }\n")
             .arg(c(SchemeRole::onSurfaceVariant));
    s += QStringLiteral("QLabel[dimmed=\"true\"] { color: %1; }\n").arg(rgba(theme.color(SchemeRole::onSurface), 0.45));
    s += QStringLiteral("QLabel[errorText=\"true\"] { color: %1; font-size: 12px; }\n").arg(c(SchemeRole::error));
    s += QStringLiteral("QPushButton[outlined=\"true\"] { border: 1px solid %1; color: %2; padding: 6px 14px; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::primary));
    s += QStringLiteral("QPushButton[textButton=\"true\"] { color: %1; padding: 4px 8px; }\n"
                        "QPushButton[textButton=\"true\"]:disabled { color: %2; }\n")
             .arg(c(SchemeRole::primary), rgba(theme.color(SchemeRole::onSurface), 0.38));
    // Segmented choices: one border around the row, rounded at its two ends.
    s += QStringLiteral("QPushButton[segment] { border: 1px solid %1; border-radius: 0px; color: %2; "
                        "padding: 6px 16px; min-width: 56px; }\n"
                        "QPushButton[segment=\"first\"] { border-top-left-radius: 15px; "
                        "border-bottom-left-radius: 15px; }\n"
                        "QPushButton[segment=\"last\"] { border-top-right-radius: 15px; "
                        "border-bottom-right-radius: 15px; }\n"
                        "QPushButton[segment=\"middle\"] { border-left: none; border-right: none; }\n"
                        "QPushButton[segment]:checked { background: %3; color: %4; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::onSurface), c(SchemeRole::secondaryContainer),
                  c(SchemeRole::onSecondaryContainer));
    s += QStringLiteral("QFrame[itemRow=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }\n"
                        "QFrame[itemRow=\"true\"] QLabel { background: transparent; border: none; }\n")
             .arg(c(SchemeRole::surfaceContainerLow), c(SchemeRole::outlineVariant));
    s += QStringLiteral("QFrame[linkedFile=\"true\"] { border: 1px solid %1; border-radius: 8px; }\n"
                        "QFrame[linkedFile=\"true\"][error=\"true\"] { border: 1px solid %2; }\n"
                        "QFrame[linkedFile=\"true\"] QLabel { border: none; }\n")
             .arg(c(SchemeRole::outlineVariant), c(SchemeRole::error));
    s += QStringLiteral("QPlainTextEdit[outlined=\"true\"] { background: transparent; border: 1px solid %1; "
                        "border-radius: 4px; padding: 4px; font-size: 14px; color: %2; }\n"
                        "QPlainTextEdit[outlined=\"true\"]:focus { border: 2px solid %3; padding: 3px; }\n"
                        "QPlainTextEdit[outlined=\"true\"][error=\"true\"] { border: 1px solid %4; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::onSurface), c(SchemeRole::primary), c(SchemeRole::error));
    s += QStringLiteral("QComboBox { border: 1px solid %1; border-radius: 4px; padding: 5px 10px; color: %2; "
                        "background: transparent; }\n"
                        "QComboBox QAbstractItemView { background: %3; color: %2; selection-background-color: %4; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::onSurface), c(SchemeRole::surfaceContainer),
                  c(SchemeRole::secondaryContainer));
    s += QStringLiteral("QCheckBox { color: %1; spacing: 8px; }\n").arg(c(SchemeRole::onSurface));
    s += QStringLiteral("QListWidget#languagePickerList { background: transparent; border: none; outline: none; }\n"
                        "QListWidget#languagePickerList::item { padding: 6px 8px; border-radius: 6px; color: %1; }\n"
                        "QListWidget#languagePickerList::item:selected, QListWidget#languagePickerList::item:hover "
                        "{ background: %2; }\n")
             .arg(c(SchemeRole::onSurface), rgba(theme.color(SchemeRole::onSurfaceVariant), 0.10));
    return s;
}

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
    label->setProperty("subdued", true);
    label->setWordWrap(true);
    label->setFont(AppTheme::font(TextStyle::bodySmall));
    label->setAccessibleName(text);
    return label;
}

QLabel* errorText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setProperty("errorText", true);
    label->setWordWrap(true);
    label->setFont(AppTheme::font(TextStyle::bodySmall));
    label->setVisible(false);
    return label;
}

void setErrorText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
    label->setVisible(!text.isEmpty());
}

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
    button->setProperty("primaryIcon", true);
    button->setAccessibleName(text);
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

void refreshIcons(QWidget* root) {
    const QPalette palette = QApplication::palette();
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        const QVariant icon = button->property("appIcon");
        if (!icon.isValid())
            continue;
        const QColor color = button->property("primaryIcon").toBool() ? themeRoleColor(palette, SchemeRole::primary)
                                                                      : palette.color(QPalette::ButtonText);
        button->setIcon(appIcon(AppIcon(icon.toInt()), color));
    }
}

} // namespace preferences_ui
