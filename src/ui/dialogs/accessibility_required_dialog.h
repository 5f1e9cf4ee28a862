#pragma once

#include <QCoroTask>
#include <QDialog>
#include <functional>

class AccessibilityPermissionCard;
class AccessibilityStatusNotifier;
class QPushButton;

// Shown when the hotkey was pressed but the selection cannot be read yet. It
// closes by itself as soon as access is known to be granted; a click outside
// closes it too.
class AccessibilityRequiredDialog final : public QDialog {
    Q_OBJECT
public:
    AccessibilityRequiredDialog(AccessibilityStatusNotifier& status, std::function<QCoro::Task<>()> openSettings,
                                QWidget* parent = nullptr);

    AccessibilityPermissionCard* card() const { return m_card; }
    QPushButton* closeButton() const { return m_close; }

private:
    AccessibilityPermissionCard* m_card;
    QPushButton* m_close;
};

QCoro::Task<> showAccessibilityRequiredDialog(QWidget* parent, AccessibilityStatusNotifier& status,
                                              std::function<QCoro::Task<>()> openSettings);
