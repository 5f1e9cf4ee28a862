#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QToolButton;
class UpdateScheduler;

// The one-line notice under the app bar that a newer release exists: an update
// icon, "Tandry Text <version> is available." (elided), "View changelog",
// "Skip this version" and a close button ("Dismiss"). It follows the
// scheduler's announced release and takes no space while there is none.
class UpdateBanner final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    UpdateBanner(UpdateScheduler& scheduler, QWidget* parent = nullptr);

    // The notice as shown before eliding; empty while hidden.
    const QString& message() const { return m_message; }

    QPushButton* changelogButton() const { return m_changelog; }
    QPushButton* skipButton() const { return m_skip; }
    QToolButton* dismissButton() const { return m_dismiss; }

Q_SIGNALS:
    // "View changelog": the owner opens the changelog page (AppActions::openChangelog).
    void changelogRequested();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _sync();
    void _applyTheme();
    void _elide();

    UpdateScheduler& m_scheduler;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_changelog = nullptr;
    QPushButton* m_skip = nullptr;
    QToolButton* m_dismiss = nullptr;
    QString m_message;
};
