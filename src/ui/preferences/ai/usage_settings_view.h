#pragma once

#include <QCoroTask>
#include <QWidget>

class Clock;
class UsageRecorder;
class UsageSummaryController;
class UsageSummaryWidget;

// The "Usage & Costs" page: the usage summary with a reset the user confirms.
class UsageSettingsView final : public QWidget {
    Q_OBJECT
public:
    UsageSettingsView(UsageRecorder& recorder, const Clock& clock, QWidget* parent = nullptr);

    UsageSummaryController& controller() const { return *m_controller; }
    UsageSummaryWidget* summary() const { return m_summary; }

    // "Reset usage stats?" over `parent`: true for "Reset", false otherwise.
    static QCoro::Task<bool> confirmReset(QWidget* parent);

private:
    UsageSummaryController* m_controller;
    UsageSummaryWidget* m_summary;
};
