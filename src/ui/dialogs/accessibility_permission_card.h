#pragma once

#include <QCoroTask>
#include <QFrame>
#include <functional>

class AccessibilityStatusNotifier;
class QLabel;
class QPushButton;

// Shows whether the program may read and paste the selection: checking,
// granted, or needed with a "Grant access" button that opens the system's
// settings and then checks again.
class AccessibilityPermissionCard final : public QFrame {
    Q_OBJECT
public:
    AccessibilityPermissionCard(AccessibilityStatusNotifier& status, std::function<QCoro::Task<>()> openSettings,
                                QWidget* parent = nullptr);

    // "checking", "granted" or "needed".
    QString shownState() const;
    QLabel* textLabel() const { return m_text; }
    QPushButton* grantButton() const { return m_grant; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void _sync();
    QCoro::Task<> _grant();

    AccessibilityStatusNotifier& m_status;
    std::function<QCoro::Task<>()> m_openSettings;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_text;
    QPushButton* m_grant;
};
