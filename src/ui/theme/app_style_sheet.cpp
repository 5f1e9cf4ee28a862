/*
 * Turns a colour scheme into the text of one Qt style sheet. appStyleSheet() looks roles up in the
 * scheme, writes them as colour text through hex() and rgba(), fills them into rule templates and
 * appends each block to one string. Rules find their widgets by type, object name or dynamic
 * property, so those names are a contract with the code that sets them. Where two matching rules
 * weigh the same the later one wins, which makes the order of the rules part of the result.
 */
#include "ui/theme/app_style_sheet.h"

namespace {

// An opaque colour becomes #rrggbb; any other carries its alpha in front, the order Qt reads, so
// red at alpha 128 becomes #80ff0000.
QString hex(const QColor& color) {
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QString rgba(const QColor& color, double opacity) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF() * opacity, 'f', 3));
}

} // namespace

// The text depends on the scheme alone, so another scheme needs a new call. Markers are numbered
// from %1 afresh in each template, and one arg() call fills every occurrence of a marker: a value
// used in two rules is passed once. Keep the arguments in the order of the marker numbers.
QString appStyleSheet(const ColorScheme& scheme) {
    const auto c = [&scheme](SchemeRole role) { return hex(scheme.color(role)); };
    QString s;
    // Menus, tooltips, dialogs, cards, dividers.
    s +=
        QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 8px; padding: 4px; color: %3; }\n")
            .arg(c(SchemeRole::surfaceContainer), c(SchemeRole::outlineVariant), c(SchemeRole::onSurface));
    s += QStringLiteral("QMenu::item { padding: 6px 16px; border-radius: 4px; }\n"
                        "QMenu::item:selected { background: %1; }\n")
             .arg(c(SchemeRole::surfaceContainerHigh));
    // Uses the roles that AppTheme::palette() gives to ToolTipBase and ToolTipText; change them
    // together, or sheet and palette disagree about tooltips.
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; "
                        "padding: 4px 8px; font-size: 12px; }\n")
             .arg(c(SchemeRole::surfaceContainerHigh), c(SchemeRole::onSurfaceVariant), c(SchemeRole::outlineVariant));
    s += QStringLiteral("QDialog { background: %1; }\n").arg(c(SchemeRole::surfaceContainer));
    // Matched by the dynamic property card, whose value is compared as text: a bool true reads as
    // "true".
    s += QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }\n")
             .arg(c(SchemeRole::surfaceContainer), c(SchemeRole::outlineVariant));
    // Equal minimum and maximum heights pin the line at 1 px whatever room the layout offers.
    s +=
        QStringLiteral("QFrame[divider=\"true\"] { background: %1; border: none; min-height: 1px; max-height: 1px; }\n")
            .arg(c(SchemeRole::outlineVariant));
    // Buttons: text buttons by default, filled for the main action.
    s += QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: 6px; "
                        "padding: 6px 14px; font-size: 13px; font-weight: 500; }\n"
                        "QPushButton:hover { background: %2; }\n")
             .arg(c(SchemeRole::onSurfaceVariant), rgba(scheme.color(SchemeRole::onSurfaceVariant), 0.08));
    // Has to follow the QPushButton:hover rule. An attribute and a pseudo-state weigh the same, so
    // the later rule wins and a hovered main button keeps its primary fill instead of the hover
    // tint. The disabled rule has one selector part more and wins over both.
    s += QStringLiteral("QPushButton[filled=\"true\"] { background: %1; color: %2; }\n"
                        "QPushButton[filled=\"true\"]:disabled { background: %3; color: %4; }\n")
             .arg(c(SchemeRole::primary), c(SchemeRole::onPrimary), rgba(scheme.color(SchemeRole::onSurface), 0.12),
                  rgba(scheme.color(SchemeRole::onSurface), 0.38));
    s += QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 6px; padding: 4px; }\n"
                        "QToolButton:hover { background: %1; }\n")
             .arg(rgba(scheme.color(SchemeRole::onSurfaceVariant), 0.08));
    // Chips.
    s += QStringLiteral("QAbstractButton[chip=\"true\"] { background: %1; border: 1px solid %2; border-radius: 6px; "
                        "color: %3; font-size: 12px; padding: 2px 8px; }\n"
                        "QAbstractButton[chip=\"true\"]:checked { background: %4; }\n")
             .arg(c(SchemeRole::surfaceContainerHigh), c(SchemeRole::outlineVariant), c(SchemeRole::onSurfaceVariant),
                  c(SchemeRole::secondaryContainer));
    // Outlined text fields (dialogs); the palette's own search field is borderless.
    s += QStringLiteral("QLineEdit[outlined=\"true\"] { background: transparent; border: 1px solid %1; "
                        "border-radius: 4px; padding: 8px 10px; font-size: 14px; color: %2; }\n"
                        "QLineEdit[outlined=\"true\"]:focus { border: 2px solid %3; padding: 7px 9px; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::onSurface), c(SchemeRole::primary));
    s += QStringLiteral("QLabel[fieldLabel=\"true\"] { color: %1; font-size: 12px; }\n").arg(c(SchemeRole::primary));
    // Scroll bars: thin and quiet.
    s +=
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
                       "QScrollBar:horizontal { background: transparent; height: 6px; margin: 0; }\n"
                       "QScrollBar::handle { background: %1; border-radius: 3px; min-height: 24px; min-width: 24px; }\n"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
            .arg(rgba(scheme.color(SchemeRole::onSurfaceVariant), 0.35));
    // The command palette.
    s += QStringLiteral("#commandPalette { background: %1; }\n").arg(c(SchemeRole::surface));
    // The two object names outweigh the general line edit rules above, so the field stays without
    // a border in focus too.
    s += QStringLiteral("#commandPalette QLineEdit#paletteSearchField { background: transparent; border: none; "
                        "font-size: 14px; color: %1; padding: 10px 4px; }\n")
             .arg(c(SchemeRole::onSurface));
    s += QStringLiteral("#commandPalette QListView { background: transparent; border: none; outline: none; }\n");
    // The second rule adds an attribute and so replaces the fill while the property empty is true.
    // Qt reads such properties when it polishes a widget, so code that flips empty, failed or
    // error on a widget already shown has to polish it again, as setTextTone() does.
    s += QStringLiteral("#paletteSourceStrip { background: %1; }\n"
                        "#paletteSourceStrip[empty=\"true\"] { background: %2; }\n")
             .arg(c(SchemeRole::surfaceContainerLow), c(SchemeRole::errorContainer));
    s += QStringLiteral("#paletteChainTrail { background: %1; border-left: 2px solid %2; }\n")
             .arg(rgba(scheme.color(SchemeRole::primaryContainer), 0.35), c(SchemeRole::primary));
    s += QStringLiteral("#paletteChainScroll, #paletteChainScroll QWidget { background: transparent; }\n");
    s += QStringLiteral("#paletteResultPreview { background: %1; }\n"
                        "#paletteResultPreview[failed=\"true\"] { background: %2; }\n")
             .arg(c(SchemeRole::surfaceContainerLow), c(SchemeRole::errorContainer));
    // The text view has to be transparent, or it would hide the normal or failed fill of the
    // preview around it.
    s += QStringLiteral("#paletteResultPreview QPlainTextEdit { background: transparent; border: none; color: %1; }\n")
             .arg(c(SchemeRole::onSurface));
    // The full-window editor.
    s += QStringLiteral("#fullWindowScreen { background: %1; }\n"
                        "#editorAppBar { background: %2; border-bottom: 1px solid %3; }\n"
                        "#editorDivider { background: %3; }\n")
             .arg(c(SchemeRole::surface), c(SchemeRole::surfaceContainer), c(SchemeRole::outlineVariant));
    // In focus the border grows by 1 px and the padding shrinks by 1 px, so the text stays in
    // place: vertically 1 + 5 and 2 + 4 both give 6, horizontally 1 + 6 and 2 + 5 both give 7. The
    // focus rules of the other bordered fields keep the same sum; change border and padding
    // together.
    s +=
        QStringLiteral("QLineEdit#navigatorSearch { background: transparent; border: 1px solid %1; border-radius: 8px; "
                       "padding: 5px 6px; font-size: 13px; color: %2; }\n"
                       "QLineEdit#navigatorSearch:focus { border: 2px solid %3; padding: 4px 5px; }\n")
            .arg(c(SchemeRole::outline), c(SchemeRole::onSurface), c(SchemeRole::primary));
    s += QStringLiteral("#navigatorList, #historyList { background: transparent; border: none; outline: none; }\n");
    s += QStringLiteral("QPlainTextEdit#inputEditor { background: %1; border: 1px solid %2; border-radius: 8px; "
                        "padding: 6px; color: %3; }\n"
                        "QPlainTextEdit#inputEditor:focus { border: 2px solid %4; padding: 5px; }\n")
             .arg(c(SchemeRole::surfaceContainerHighest), c(SchemeRole::outlineVariant), c(SchemeRole::onSurface),
                  c(SchemeRole::primary));
    // On failure %3 colours fill and border alike, so the outline merges into the box while its 1
    // px stays in the layout. The inner text view, stack and labels are transparent to let this
    // fill show through.
    s +=
        QStringLiteral("#outputBox { background: %1; border: 1px solid %2; border-radius: 8px; }\n"
                       "#outputBox[failed=\"true\"] { background: %3; border-color: %3; }\n"
                       "#outputBox QPlainTextEdit { background: transparent; border: none; padding: 6px; color: %4; }\n"
                       "#outputBox QStackedWidget, #outputBox QLabel { background: transparent; }\n")
            .arg(c(SchemeRole::surfaceContainerLow), c(SchemeRole::outlineVariant), c(SchemeRole::errorContainer),
                 c(SchemeRole::onSurface));
    // The preferences window and the dialogs opened from it.
    s += QStringLiteral("#preferencesDialog { background: %1; }\n").arg(c(SchemeRole::surface));
    s += QStringLiteral("#preferencesSidebar { background: %1; border-right: 1px solid %2; }\n")
             .arg(c(SchemeRole::surfaceContainerLow), c(SchemeRole::outlineVariant));
    // Selected comes after hover because the two weigh the same: a selected row under the pointer
    // keeps its secondaryContainer fill, together with the text colour that belongs to it.
    s += QStringLiteral(
             "#preferencesSections { background: transparent; border: none; outline: none; }\n"
             "#preferencesSections::item { padding: 8px 10px; margin: 1px 0; border-radius: 8px; color: %1; }\n"
             "#preferencesSections::item:hover { background: %2; }\n"
             "#preferencesSections::item:selected { background: %3; color: %4; }\n")
             .arg(c(SchemeRole::onSurfaceVariant), rgba(scheme.color(SchemeRole::onSurfaceVariant), 0.08),
                  c(SchemeRole::secondaryContainer), c(SchemeRole::onSecondaryContainer));
    s += QStringLiteral("#preferencesTitle { color: %1; font-size: 16px; font-weight: 600; }\n"
                        "#preferencesHeader { color: %1; font-size: 18px; font-weight: 600; }\n")
             .arg(c(SchemeRole::onSurface));
    // The child selectors reach the widgets exactly two levels down; the level between and
    // anything deeper are not matched.
    s += QStringLiteral(
             "#preferencesContent, #preferencesContent > QWidget > QWidget { background: %1; border: none; }\n")
             .arg(c(SchemeRole::surface));
    s += QStringLiteral("QLabel[sectionHeading=\"true\"] { color: %1; font-size: 13px; font-weight: 600; }\n")
             .arg(c(SchemeRole::primary));
    // Weighs the same as a tone rule at the end of the sheet, so a tone replaces the colour here
    // but not the size.
    s +=
        QStringLiteral("QLabel[settingTitle=\"true\"] { color: %1; font-size: 14px; }\n").arg(c(SchemeRole::onSurface));
    // Sets no background, so the transparent fill and the hover tint of the plain QPushButton
    // rules still apply.
    s += QStringLiteral("QPushButton[outlined=\"true\"] { border: 1px solid %1; color: %2; padding: 6px 14px; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::primary));
    s += QStringLiteral("QPushButton[textButton=\"true\"] { color: %1; padding: 4px 8px; }\n"
                        "QPushButton[textButton=\"true\"]:disabled { color: %2; }\n")
             .arg(c(SchemeRole::primary), rgba(scheme.color(SchemeRole::onSurface), 0.38));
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
    // The label rule clears background and border of the labels in a row. The tag rule below
    // matches one attribute more, so a tag still gets its own box.
    s += QStringLiteral("QFrame[itemRow=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }\n"
                        "QFrame[itemRow=\"true\"] QLabel { background: transparent; border: none; }\n")
             .arg(c(SchemeRole::surfaceContainerLow), c(SchemeRole::outlineVariant));
    // A small tag inside a list row ("shell" on a user command).
    s +=
        QStringLiteral("QFrame[itemRow=\"true\"] QLabel[tag=\"true\"] { background: %1; border: 1px solid %2; "
                       "border-radius: 4px; color: %3; padding: 0px 5px; }\n")
            .arg(c(SchemeRole::secondaryContainer), c(SchemeRole::outlineVariant), c(SchemeRole::onSecondaryContainer));
    s += QStringLiteral("QFrame[linkedFile=\"true\"] { border: 1px solid %1; border-radius: 8px; }\n"
                        "QFrame[linkedFile=\"true\"][error=\"true\"] { border: 1px solid %2; }\n"
                        "QFrame[linkedFile=\"true\"] QLabel { border: none; }\n")
             .arg(c(SchemeRole::outlineVariant), c(SchemeRole::error));
    // The error rule stands after the focus rule, with which it weighs the same, so a field in
    // error keeps its error colour while it has the focus.
    s += QStringLiteral("QPlainTextEdit[outlined=\"true\"] { background: transparent; border: 1px solid %1; "
                        "border-radius: 4px; padding: 4px; font-size: 14px; color: %2; }\n"
                        "QPlainTextEdit[outlined=\"true\"]:focus { border: 2px solid %3; padding: 3px; }\n"
                        "QPlainTextEdit[outlined=\"true\"][error=\"true\"] { border: 1px solid %4; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::onSurface), c(SchemeRole::primary), c(SchemeRole::error));
    // The field itself is transparent, but its drop-down list opens over other content and needs a
    // background of its own.
    s += QStringLiteral("QComboBox { border: 1px solid %1; border-radius: 4px; padding: 5px 10px; color: %2; "
                        "background: transparent; }\n"
                        "QComboBox QAbstractItemView { background: %3; color: %2; selection-background-color: %4; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::onSurface), c(SchemeRole::surfaceContainer),
                  c(SchemeRole::secondaryContainer));
    // There is no ::indicator rule on purpose of the drawing split: the box belongs to
    // AppStyle::drawPrimitive(), and such a rule would take its place.
    s += QStringLiteral("QCheckBox { color: %1; spacing: 8px; }\n").arg(c(SchemeRole::onSurface));
    s += QStringLiteral("QSpinBox[outlined=\"true\"] { background: transparent; border: 1px solid %1; "
                        "border-radius: 4px; padding: 6px 8px; font-size: 14px; color: %2; }\n"
                        "QSpinBox[outlined=\"true\"]:focus { border: 2px solid %3; padding: 5px 7px; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::onSurface), c(SchemeRole::primary));
    // A scroll area that shows the dialog's own background behind its content.
    s += QStringLiteral("QScrollArea[plain=\"true\"], QScrollArea[plain=\"true\"] > QWidget, "
                        "QScrollArea[plain=\"true\"] > QWidget > QWidget { background: transparent; }\n");
    s += QStringLiteral("QListWidget#languagePickerList { background: transparent; border: none; outline: none; }\n"
                        "QListWidget#languagePickerList::item { padding: 6px 8px; border-radius: 6px; color: %1; }\n"
                        "QListWidget#languagePickerList::item:selected, QListWidget#languagePickerList::item:hover "
                        "{ background: %2; }\n")
             .arg(c(SchemeRole::onSurface), rgba(scheme.color(SchemeRole::onSurfaceVariant), 0.10));
    // The disabled rule uses %4 for text and border, so label and outline fade together; 0.38 is
    // also the opacity of disabled text in AppTheme::palette().
    s += QStringLiteral("QPushButton#testConnectionButton { border: 1px solid %1; border-radius: 18px; "
                        "padding: 7px 16px; color: %2; background: transparent; }\n"
                        "QPushButton#testConnectionButton:hover { background: %3; }\n"
                        "QPushButton#testConnectionButton:disabled { color: %4; border-color: %4; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::primary), c(SchemeRole::surfaceContainerHigh),
                  rgba(scheme.color(SchemeRole::onSurface), 0.38));
    // Hover and focus weigh the same, so focus comes last: a button with both shows the 2 px
    // primary border, and its padding drops from 9 and 10 to 8 and 9 to make room.
    s += QStringLiteral("QPushButton[fieldButton=\"true\"] { text-align: left; padding: 9px 10px; color: %1; "
                        "background: transparent; border: 1px solid %2; border-radius: 8px; }\n"
                        "QPushButton[fieldButton=\"true\"]:hover { border-color: %1; }\n"
                        "QPushButton[fieldButton=\"true\"]:focus { border: 2px solid %3; padding: 8px 9px; }\n")
             .arg(c(SchemeRole::onSurface), c(SchemeRole::outline), c(SchemeRole::primary));
    // The first-run window: its middle part scrolls on the dialog's own background.
    s += QStringLiteral("QScrollArea#onboardingScroll { background: transparent; }\n");
    s += QStringLiteral("#onboardingHotkeyPanel { background: %1; border: 1px solid %2; border-radius: 12px; }\n"
                        "#onboardingKeyCap { background: %3; color: %4; border: 1px solid %2; border-radius: 6px; "
                        "padding: 6px 10px; }\n")
             .arg(c(SchemeRole::primaryContainer), c(SchemeRole::outlineVariant), c(SchemeRole::surface),
                  c(SchemeRole::onSurface));
    // The update banner draws its own secondary-container background; its texts take that container's ink.
    s += QStringLiteral("#updateBanner QLabel { color: %1; }\n"
                        "#updateBanner QPushButton { color: %1; font-weight: 600; padding: 4px 10px; }\n")
             .arg(c(SchemeRole::onSecondaryContainer));
    // Text tones (setTextTone); last, so a tone wins over a widget's own text colour above.
    const QString tone = QStringLiteral(
        "QLabel[tone=\"%1\"], QAbstractButton[tone=\"%1\"], QPlainTextEdit[tone=\"%1\"] { color: %2; }\n");
    // The names have to equal those of toneName() in text_tone.cpp, or the property matches no
    // rule. The normal tone has none because setTextTone() removes the property for it. arg()
    // returns a new string and leaves the template as it is, so each call can fill it again, with
    // %1 going into three selectors at once.
    s += tone.arg(QStringLiteral("secondary"), c(SchemeRole::onSurfaceVariant));
    s += tone.arg(QStringLiteral("accent"), c(SchemeRole::primary));
    s += tone.arg(QStringLiteral("error"), c(SchemeRole::error));
    // Meant for text on an errorContainer fill, hence the role onErrorContainer although the tone
    // is called onError.
    s += tone.arg(QStringLiteral("onError"), c(SchemeRole::onErrorContainer));
    // This tone does not depend on the widget's disabled state, and its 0.45 is stronger than the
    // 0.38 used there.
    s += tone.arg(QStringLiteral("disabled"), rgba(scheme.color(SchemeRole::onSurface), 0.45));
    return s;
}
