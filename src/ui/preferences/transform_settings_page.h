/*
 * Declares a page widget that takes the notifiers and services its three editors need and exposes
 * those editors through plain pointers.
 */
#pragma once

#include "ui/preferences/preset_editor_dialog.h"
#include "ui/preferences/user_command_editor_dialog.h"

#include <QWidget>

class AppSettingsNotifier;
class CustomPresetsNotifier;
class CustomPresetsSetting;
class TranslationLanguagesSetting;
class UserCommandsNotifier;
class UserCommandsSetting;

// The Transforms section: custom presets, the user's own commands, then the
// translation languages.
class TransformsSettingsView final : public QWidget {
    Q_OBJECT
public:
    TransformsSettingsView(CustomPresetsNotifier& presets, UserCommandsNotifier& commands,
                           AppSettingsNotifier& settings, ReferenceFilePicker picker,
                           UserCommandEditorServices commandServices, QWidget* parent = nullptr);

    CustomPresetsSetting* presets() const { return m_presets; }
    UserCommandsSetting* commands() const { return m_commands; }
    TranslationLanguagesSetting* languages() const { return m_languages; }

private:
    // Set once in the constructor and parented to this page, which deletes them, so callers must
    // not keep these pointers longer than the page.
    CustomPresetsSetting* m_presets;
    UserCommandsSetting* m_commands;
    TranslationLanguagesSetting* m_languages;
};
