#pragma once

#include "ui/widgets/app_icons.h"

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QWidget;

// Small builders for the pieces every preferences page repeats; their look
// comes from the application style sheet (ui/theme/app_style_sheet.h).
namespace preferences_ui {

// A group heading in the accent colour.
QLabel* sectionHeading(const QString& text, QWidget* parent);
// A horizontal rule between groups.
QFrame* divider(QWidget* parent);
// Small, subdued text that wraps.
QLabel* subduedText(const QString& text, QWidget* parent);
// Text in the error colour that wraps; hidden while empty.
QLabel* errorText(QWidget* parent);
void setErrorText(QLabel* label, const QString& text);
// A row of title and subtitle on the left and `control` on the right; the
// control is announced by the title.
QWidget* settingRow(const QString& title, const QString& subtitle, QWidget* control, QWidget* parent);
// An icon-only button whose tooltip is also its accessible name.
QToolButton* iconButton(AppIcon icon, const QString& tooltip, QWidget* parent);
// A bordered button with an icon before its text.
QPushButton* outlinedButton(AppIcon icon, const QString& text, QWidget* parent);
// A plain text button (no border) with an optional icon.
QPushButton* textButton(const QString& text, QWidget* parent);

// Redraws the icons made by the builders above in the application's current
// colours (after a theme switch).
void refreshIcons(QWidget* root);

// The scrolled form of an editor dialog: a frameless area that scrolls
// vertically and shows the dialog's own background, holding `content`, a
// widget of fixed width to lay the fields out in.
struct ScrolledForm {
    QScrollArea* scroll;
    QWidget* content;
};
ScrolledForm scrolledForm(QWidget* dialog, const QString& accessibleName, int contentWidth);

// "Cancel" and a filled confirming button ("Add", "Save") at the right of a
// row; neither is a default button, so Enter in a field never submits.
struct ConfirmButtons {
    QPushButton* cancel;
    QPushButton* confirm;
    QHBoxLayout* row;
};
ConfirmButtons confirmButtons(QWidget* dialog, const QString& confirmText, const QString& confirmObjectName);

} // namespace preferences_ui
