#pragma once

#include <QCoroTask>
#include <QWidget>

class AppSettingsNotifier;
class QGridLayout;
class QPushButton;

// The favourite translation languages: one removable chip per catalogue
// language in the list, and "Add language".
class TranslationLanguagesSetting final : public QWidget {
    Q_OBJECT
public:
    explicit TranslationLanguagesSetting(AppSettingsNotifier& settings, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }
    QWidget* chips() const { return m_chips; }

    QCoro::Task<> addLanguage();

private:
    void _rebuild();

    AppSettingsNotifier& m_settings;
    QWidget* m_chips;
    QGridLayout* m_chipLayout;
    QPushButton* m_add;
    QStringList m_shown;
    bool m_pickerOpen = false;
};
