#pragma once

#include "ui/widgets/app_icons.h"

#include <QCoroTask>
#include <QDialog>
#include <functional>

class AppSettingsNotifier;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

// "Welcome to Tandry Text": the palette hotkey as key caps, what the program
// does, where the settings are, and "Get started". A click outside closes it too.
class OnboardingDialog final : public QDialog {
    Q_OBJECT
public:
    OnboardingDialog(AppSettingsNotifier& settings, std::function<void()> openDocumentation, QWidget* parent = nullptr);

    // The key caps shown, in order ("Ctrl", "Shift", "Comma").
    QStringList keyCaps() const;
    QToolButton* closeButton() const { return m_close; }
    QPushButton* documentationButton() const { return m_documentation; }
    QPushButton* getStartedButton() const { return m_getStarted; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void _syncHotkey();
    void _applyTheme();

    AppSettingsNotifier& m_settings;
    QToolButton* m_close;
    QWidget* m_hotkeyPanel;
    QHBoxLayout* m_caps;
    QStringList m_capTexts;
    QPushButton* m_documentation;
    QPushButton* m_getStarted;
    QList<QPair<QLabel*, AppIcon>> m_icons; // each point's icon label and what it shows
};

// Opens the dialog over `parent`; completes when it closes, however it closes.
QCoro::Task<> showOnboardingDialog(QWidget* parent, AppSettingsNotifier& settings,
                                   std::function<void()> openDocumentation);
