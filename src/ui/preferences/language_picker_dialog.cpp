/*
 * Lets the user search for a language and pick one, and hands its code to the awaiting caller.
 * Each change of the search text rebuilds the list through _filter, which stores the language code
 * in each item. A click, an activated item or Enter in the search field copies that code to
 * m_chosen and accepts the dialog, and showLanguagePickerDialog turns the ending into an optional
 * code.
 */
#include "ui/preferences/language_picker_dialog.h"

#include "ui/dialogs/dialog_end.h"

#include "core/i18n/language_catalog.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

LanguagePickerDialog::LanguagePickerDialog(QSet<QString> chosenCodes, QWidget* parent)
    : QDialog(parent), m_chosenCodes(std::move(chosenCodes)) {
    setObjectName(QStringLiteral("languagePickerDialog"));
    setWindowTitle(tr("Add language"));
    setAccessibleName(tr("Add language"));

    auto* heading = new QLabel(tr("Add language"), this);
    heading->setFont(AppTheme::font(TextStyle::titleMedium));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("languageSearch"));
    m_search->setProperty("outlined", true);
    m_search->setPlaceholderText(tr("Search languages…"));
    m_search->setAccessibleName(tr("Search languages"));
    m_search->addAction(appIcon(AppIcon::search, themeRoleColor(palette(), SchemeRole::onSurfaceVariant)),
                        QLineEdit::LeadingPosition);

    auto* content = new QWidget(this);
    // The fixed size keeps the dialog from jumping while the number of matches changes or the
    // empty message replaces the list.
    content->setFixedSize(360, 420);
    m_list = new QListWidget(content);
    m_list->setObjectName(QStringLiteral("languagePickerList"));
    m_list->setAccessibleName(tr("Languages"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_empty = new QLabel(tr("No matching languages"), content);
    m_empty->setAlignment(Qt::AlignCenter);
    setTextTone(m_empty, TextTone::secondary);
    m_empty->setFont(AppTheme::font(TextStyle::bodySmall));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_search);
    stack->addWidget(m_list, 1);
    // The list and the message have the same stretch, and _filter shows just one of them, so
    // whichever is visible fills the space below the search field.
    stack->addWidget(m_empty, 1);

    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAccessibleName(tr("Cancel"));
    // Enter in the search field also reaches the dialog, which would press an auto-default button.
    // Cancel must not be that button, or Enter could close the dialog without a choice.
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(content);
    layout->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, this, &LanguagePickerDialog::_filter);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // m_chosen has to be set before accept(), because the code is read once the dialog ends.
        m_chosen = item->data(Qt::UserRole).toString();
        accept();
    });
    // Whether a single click activates an item depends on the platform style, so clicks are
    // handled as well as activation. Both store the same code.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_chosen = item->data(Qt::UserRole).toString();
        accept();
    });
    // Enter takes the current row, or the first match if there is none: a currentRow() of -1
    // becomes row 0. With no matches it does nothing and the dialog stays open.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_list->count() > 0) {
            m_chosen =
                m_list->item(m_list->currentRow() >= 0 ? m_list->currentRow() : 0)->data(Qt::UserRole).toString();
            accept();
        }
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    _filter();
    m_search->setFocus();
}

// Rebuilds the list from the search text, leaving it to filterLanguagesForPicker to apply the text
// and the codes already chosen. Clearing deletes the old items, so item pointers do not survive a
// keystroke.
void LanguagePickerDialog::_filter() {
    m_list->clear();
    for (const Language& language : filterLanguagesForPicker(m_search->text(), m_chosenCodes)) {
        const bool sameName = language.nativeName == language.englishName;
        // Passing m_list to the constructor appends the item and gives the list ownership. Names
        // that differ take two lines, such as German above Deutsch; equal names are shown once.
        auto* item = new QListWidgetItem(
            sameName ? language.englishName : language.englishName + u'\n' + language.nativeName, m_list);
        item->setData(Qt::UserRole, language.code);
        // Screen readers get the English name alone instead of the two-line text, with the native
        // name as a separate description when it differs.
        item->setData(Qt::AccessibleTextRole, language.englishName);
        if (!sameName)
            item->setData(Qt::AccessibleDescriptionRole, language.nativeName);
    }
    const bool empty = m_list->count() == 0;
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
}

QCoro::Task<std::optional<QString>> showLanguagePickerDialog(QWidget* parent, QSet<QString> chosenCodes) {
    auto* dialog = new LanguagePickerDialog(std::move(chosenCodes), parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Only an accepted dialog yields a code; any other ending gives an empty optional.
    return runDialog(dialog, DialogShow::open, [](LanguagePickerDialog& ended, int code) {
        return code == QDialog::Accepted ? std::optional<QString>(ended.chosenCode()) : std::nullopt;
    });
}
