#pragma once

#include "updates/update_models.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class UpdateService;

// What the result dialog of a manual update check says for one outcome.
struct UpdateResultContent {
    QString title;
    QString text;
    // A second paragraph (only for an available update).
    QString detail;
    // "Later" + "Open Changelog" instead of a single "OK".
    bool offersChangelog = false;

    bool operator==(const UpdateResultContent&) const = default;
};

UpdateResultContent updateResultContent(const UpdateStatus& status);

// The modal "Checking for updates…" indicator. The user cannot close it:
// Escape and the window's close button do nothing; finish() closes it.
class UpdateCheckProgressDialog final : public QDialog {
    Q_OBJECT
public:
    explicit UpdateCheckProgressDialog(QWidget* parent = nullptr);

    // Closes the indicator for good.
    void finish();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_finished = false;
};

// The outcome of a manual check. Accepted means "Open Changelog" was chosen.
class UpdateResultDialog final : public QDialog {
    Q_OBJECT
public:
    explicit UpdateResultDialog(const UpdateResultContent& content, QWidget* parent = nullptr);

    QLabel* heading() const { return m_heading; }
    QLabel* textLabel() const { return m_text; }
    QLabel* detailLabel() const { return m_detail; }
    // "OK", or "Later" when the changelog is offered.
    QPushButton* closeButton() const { return m_close; }
    // "Open Changelog"; null unless an update is available.
    QPushButton* changelogButton() const { return m_changelog; }

private:
    QLabel* m_heading = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_changelog = nullptr;
};

// The manual update check: the progress indicator over `parent`, the check,
// then one result dialog. `openChangelog` runs when the user chooses
// "Open Changelog". Records nothing and leaves the automatic schedule alone.
QCoro::Task<void> runUpdateCheck(QWidget* parent, UpdateService& service, std::function<void()> openChangelog);
