/*
 * Shows a list of language codes from the settings as removable chips and lets the user add to it.
 * The settings notifier holds the list; the widget keeps a copy of what it last drew. Adding and
 * removing write a new list to the notifier, and the chips are redrawn when its changed signal
 * finds a list that differs from that copy. Adding waits on a picker dialog, so it is a coroutine
 * that must cope with the widget going away meanwhile.
 */
#include "ui/preferences/translation_languages_setting.h"

#include "core/i18n/language_catalog.h"
#include "state/app_settings_notifier.h"
#include "ui/preferences/language_picker_dialog.h"
#include "ui/preferences/preferences_style.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kChipColumns = 3;
}

TranslationLanguagesSetting::TranslationLanguagesSetting(AppSettingsNotifier& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings) {
    setObjectName(QStringLiteral("translationLanguagesSetting"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(preferences_ui::subduedText(
        tr("Each language you add appears as a \"Translate to …\" transform. Use the \"Translate to…\" entry for "
           "one-off languages."),
        this));
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("translationLanguageChips"));
    m_chipLayout = new QGridLayout(m_chips);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setHorizontalSpacing(6);
    m_chipLayout->setVerticalSpacing(6);
    layout->addWidget(m_chips);
    m_add = preferences_ui::outlinedButton(AppIcon::plus, tr("Add language"), this);
    m_add->setObjectName(QStringLiteral("addLanguage"));
    layout->addWidget(m_add, 0, Qt::AlignLeft);

    connect(m_add, &QPushButton::clicked, this, [this] { addLanguage(); });
    // Only the favourites list matters here; other settings leave the chips alone.
    connect(&m_settings, &StateNotifierBase::changed, this, [this] {
        if (m_settings.value().translationLanguages != m_shown)
            _rebuild();
    });
    _rebuild();
}

void TranslationLanguagesSetting::_rebuild() {
    m_shown = m_settings.value().translationLanguages;
    while (QLayoutItem* item = m_chipLayout->takeAt(0)) {
        // A click on a chip's remove button can lead here through the changed signal, so the
        // button may still be running its own handler; deleteLater keeps it alive until that
        // returns.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    int index = 0;
    for (const QString& code : std::as_const(m_shown)) {
        const std::optional<Language> language = LanguageCatalog::byCode(code);
        if (!language)
            continue; // unknown codes stay stored but get no chip
        auto* chip = new QFrame(m_chips);
        chip->setObjectName(QStringLiteral("languageChip"));
        chip->setProperty("itemRow", true);
        chip->setAccessibleName(language->displayLabel());
        auto* label = new QLabel(language->displayLabel(), chip);
        QToolButton* remove =
            preferences_ui::iconButton(AppIcon::close, tr("Remove %1").arg(language->displayLabel()), chip);
        remove->setIconSize(QSize(14, 14));
        auto* line = new QHBoxLayout(chip);
        line->setContentsMargins(10, 2, 2, 2);
        line->setSpacing(4);
        line->addWidget(label);
        line->addWidget(remove);
        // Each handler needs its own copy, because code refers to an element of m_shown, which the
        // next rebuild replaces.
        const QString removed = code;
        connect(remove, &QToolButton::clicked, this, [this, removed] {
            // Starts from the stored list, not from m_shown, and removeAll also drops repeats: de,
            // fr, de without de becomes fr.
            QStringList codes = m_settings.value().translationLanguages;
            codes.removeAll(removed);
            m_settings.setTranslationLanguages(codes);
        });
        // Fills rows from the left: the fifth chip has index 4 and goes to row 1, column 1.
        m_chipLayout->addWidget(chip, index / kChipColumns, index % kChipColumns);
        ++index;
    }
    // index counts chips drawn, not codes stored, so a list holding only unknown codes also gets
    // this text.
    if (index == 0) {
        auto* empty = preferences_ui::subduedText(tr("No languages added yet."), m_chips);
        empty->setObjectName(QStringLiteral("noLanguages"));
        m_chipLayout->addWidget(empty, 0, 0, 1, kChipColumns);
    } else {
        m_chipLayout->setColumnStretch(kChipColumns, 1);
    }
    preferences_ui::refreshIcons(m_chips);
}

QCoro::Task<> TranslationLanguagesSetting::addLanguage() {
    if (m_pickerOpen)
        co_return;
    // The widget can be deleted while the picker is awaited, so after the wait its members are
    // touched only through self.
    QPointer<TranslationLanguagesSetting> self(this);
    m_pickerOpen = true;
    // Refers to the notifier directly, so the choice can still be stored once the widget is gone;
    // the notifier has to outlive the wait.
    AppSettingsNotifier& settings = m_settings;
    const QStringList current = settings.value().translationLanguages;
    QCoro::Task<std::optional<QString>> picking =
        showLanguagePickerDialog(this, QSet<QString>(current.begin(), current.end()));
    const std::optional<QString> code = co_await std::move(picking);
    if (self)
        self->m_pickerOpen = false;
    if (!code)
        co_return;
    // Read again, since the list may have changed while the picker was open; appending to current
    // would undo that change.
    QStringList codes = settings.value().translationLanguages;
    codes.append(*code);
    settings.setTranslationLanguages(codes);
}
