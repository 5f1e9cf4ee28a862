/*
 * Declares the launch-at-login question and the function that shows it; the dialog keeps the
 * answer in a member, which the function passes on once the dialog has ended.
 */
#pragma once

#include "desktop/app_actions.h"

#include <QCoroTask>
#include <QDialog>
#include <optional>

class QPushButton;

// "Launch at login?": three answers, or none when closed another way (a
// click outside, Escape).
class LaunchAtLoginPromptDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LaunchAtLoginPromptDialog(QWidget* parent = nullptr);

    const std::optional<LaunchAtLoginChoice>& choice() const { return m_choice; }
    QPushButton* dontAskAgainButton() const { return m_dontAsk; }
    QPushButton* notNowButton() const { return m_notNow; }
    QPushButton* enableButton() const { return m_enable; }

private:
    void _choose(LaunchAtLoginChoice choice);

    QPushButton* m_dontAsk;
    QPushButton* m_notNow;
    QPushButton* m_enable;
    // Empty until _choose() runs, so an empty value after closing means that no button was
    // pressed.
    std::optional<LaunchAtLoginChoice> m_choice;
};

QCoro::Task<std::optional<LaunchAtLoginChoice>> showLaunchAtLoginPromptDialog(QWidget* parent);
