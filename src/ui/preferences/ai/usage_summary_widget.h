#pragma once

#include "ai/usage/usage_summary.h"

#include <QMap>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class UsageSummaryController;

// "API Usage & Costs": the reset button, the four period chips and the totals
// of the chosen period with their breakdowns by task and by model.
class UsageSummaryWidget final : public QWidget {
    Q_OBJECT
public:
    UsageSummaryWidget(UsageSummaryController& controller, QWidget* parent = nullptr);

    QPushButton* resetButton() const { return m_reset; }
    QAbstractButton* periodChip(UsagePeriod period) const { return m_chips.value(period); }
    QLabel* errorLabel() const { return m_error; }
    QLabel* emptyLabel() const { return m_empty; }
    // Says why the last reset failed; hidden otherwise.
    QLabel* resetErrorLabel() const { return m_resetError; }
    // Which part shows: "loading", "error", "empty" or "summary".
    QString shownPart() const;
    // The value shown beside `label` in `section` ("Total", "By Task", "By Model"); empty when absent.
    QString valueFor(const QString& section, const QString& label) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void _sync();
    void _applyTheme();
    void _addSection(const QString& title, const QList<QPair<QString, QString>>& rows);

    UsageSummaryController& m_controller;
    QPushButton* m_reset;
    QMap<UsagePeriod, QAbstractButton*> m_chips;
    QStackedWidget* m_stack;
    QProgressBar* m_progress;
    QLabel* m_error;
    QLabel* m_empty;
    QLabel* m_resetError;
    QWidget* m_summary;
    QVBoxLayout* m_summaryLayout;
    QMap<QString, QList<QPair<QString, QString>>> m_shown;
};
