/*
 * Builds the usage page and supplies the reset that its controller runs. The controller holds the
 * state and the widget draws it; both are children of the page, which starts the first load once
 * they are wired together. A reset goes from the widget to the controller, which calls back the
 * lambda given here: it asks through confirmReset(), clears the recorder on a yes and hands back
 * an error text or nothing.
 */
#include "ui/preferences/ai/usage_settings_view.h"

#include "ai/usage/usage_recorder.h"
#include "ui/dialogs/dialog_end.h"
#include "ui/preferences/ai/usage_summary_controller.h"
#include "ui/preferences/ai/usage_summary_widget.h"
#include "ui/theme/app_theme.h"

#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcUsagePage, "tandry.ui.usage")

} // namespace

UsageSettingsView::UsageSettingsView(UsageRecorder& recorder, const Clock& clock, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("usageSettingsView"));
    QPointer<QWidget> page(this);
    // A cancelled reset and a successful one both answer nullopt, so only a failed clear yields a
    // text. The recorder is held by reference and must outlive a running reset.
    m_controller = new UsageSummaryController(
        recorder, clock,
        [page, &recorder]() -> QCoro::Task<std::optional<QString>> {
            if (!page)
                co_return std::nullopt;
            const bool confirmed = co_await confirmReset(page);
            if (!confirmed)
                co_return std::nullopt;
            const Result<std::monostate> cleared = co_await recorder.clear();
            if (cleared)
                co_return std::nullopt;
            qCWarning(lcUsagePage) << "usage could not be reset:" << cleared.error();
            co_return cleared.error();
        },
        this);
    m_summary = new UsageSummaryWidget(*m_controller, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_summary);
    layout->addStretch(1);
    // Comes last because load() emits changed() before its first wait, and the widget is connected
    // by then.
    m_controller->load();
}

QCoro::Task<bool> UsageSettingsView::confirmReset(QWidget* parent) {
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("resetUsageDialog"));
    dialog->setWindowTitle(tr("Reset usage stats?"));
    dialog->setAccessibleName(tr("Reset usage stats?"));
    auto* title = new QLabel(tr("Reset usage stats?"), dialog);
    title->setFont(AppTheme::font(TextStyle::titleMedium));
    auto* text = new QLabel(
        tr("This permanently deletes all recorded API usage and cost history. It cannot be undone."), dialog);
    text->setWordWrap(true);
    auto* cancel = new QPushButton(tr("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("resetUsageCancel"));
    cancel->setAccessibleName(tr("Cancel"));
    auto* reset = new QPushButton(tr("Reset"), dialog);
    reset->setObjectName(QStringLiteral("resetUsageConfirm"));
    reset->setAccessibleName(tr("Reset"));
    reset->setProperty("filled", true);
    // Enter picks Cancel unless the focus has moved to Reset.
    cancel->setDefault(true);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(reset);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(380);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(reset, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setWindowModality(Qt::WindowModal);
    QCoro::Task<std::optional<int>> running = runDialog(dialog.data(), DialogShow::open);
    const std::optional<int> result = co_await std::move(running);
    // An empty result compares unequal to Accepted, so a dialog that ends without a code counts as
    // a no.
    co_return result == QDialog::Accepted;
}
