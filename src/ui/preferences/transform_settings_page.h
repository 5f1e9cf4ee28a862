#pragma once

#include "ui/preferences/preset_editor_dialog.h"

#include <QWidget>

class AppSettingsNotifier;
class CustomPresetsNotifier;
class CustomPresetsSetting;
class TranslationLanguagesSetting;

// The Transforms section: custom presets, then the translation languages.
class TransformsSettingsView final : public QWidget {
    Q_OBJECT
public:
    TransformsSettingsView(CustomPresetsNotifier& presets, AppSettingsNotifier& settings, ReferenceFilePicker picker,
                           QWidget* parent = nullptr);

    CustomPresetsSetting* presets() const { return m_presets; }
    TranslationLanguagesSetting* languages() const { return m_languages; }

private:
    CustomPresetsSetting* m_presets;
    TranslationLanguagesSetting* m_languages;
};
