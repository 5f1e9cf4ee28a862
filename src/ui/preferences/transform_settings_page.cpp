/*
 * Builds a settings page as one column of three sections, each a heading followed by its own
 * editor widget, with dividers between them. The constructor does all the work: it passes each
 * notifier and service on to the widget that needs it and keeps no reference to them itself. The
 * order of the addWidget calls is the order on screen.
 */
#include "ui/preferences/transform_settings_page.h"

#include "ui/preferences/custom_presets_setting.h"
#include "ui/preferences/preferences_style.h"
#include "ui/preferences/translation_languages_setting.h"
#include "ui/preferences/user_commands_setting.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TransformsSettingsView::TransformsSettingsView(CustomPresetsNotifier& presets, UserCommandsNotifier& commands,
                                               AppSettingsNotifier& settings, ReferenceFilePicker picker,
                                               UserCommandEditorServices commandServices, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("transformsSettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(8);
    layout->addWidget(preferences_ui::sectionHeading(tr("Custom transforms"), this));
    m_presets = new CustomPresetsSetting(presets, std::move(picker), this);
    layout->addWidget(m_presets);
    layout->addSpacing(8);
    layout->addWidget(preferences_ui::divider(this));
    layout->addSpacing(8);
    layout->addWidget(preferences_ui::sectionHeading(tr("Your commands"), this));
    // commandServices is moved from here, as picker is above, so neither parameter may be read
    // after its section is built.
    m_commands = new UserCommandsSetting(commands, std::move(commandServices), this);
    layout->addWidget(m_commands);
    layout->addSpacing(8);
    layout->addWidget(preferences_ui::divider(this));
    layout->addSpacing(8);
    layout->addWidget(preferences_ui::sectionHeading(tr("Translation languages"), this));
    m_languages = new TranslationLanguagesSetting(settings, this);
    layout->addWidget(m_languages);
    // Takes the spare height, so the sections stay packed at the top of a tall window.
    layout->addStretch(1);
}
