/*
 * Wraps the permission card in a dialog that explains why the hotkey did nothing. The card and the
 * dialog listen to the same notifier: the card redraws itself on a change, while the dialog
 * accepts itself once the value is true. showAccessibilityRequiredDialog() creates the dialog,
 * shows it through runDialog(), which also deletes it, and completes when it has ended.
 */
#include "ui/dialogs/accessibility_required_dialog.h"

#include "desktop/accessibility_status_notifier.h"
#include "ui/dialogs/accessibility_permission_card.h"
#include "ui/dialogs/dialog_end.h"
#include "ui/dialogs/outside_click_closer.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"

#include <QCoroSignal>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

AccessibilityRequiredDialog::AccessibilityRequiredDialog(AccessibilityStatusNotifier& status,
                                                         std::function<QCoro::Task<>()> openSettings, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("accessibilityRequiredDialog"));
    setWindowTitle(tr("Accessibility access required"));
    setAccessibleName(tr("Accessibility access required"));
    setMaximumWidth(420);

    auto* title = new QLabel(tr("Accessibility access required"), this);
    title->setFont(AppTheme::font(TextStyle::titleMedium));
    auto* text = new QLabel(tr("You pressed the Tandry Text hotkey, but it can’t read your selection yet."), this);
    text->setWordWrap(true);
    m_card = new AccessibilityPermissionCard(status, std::move(openSettings), this);
    auto* after = new QLabel(tr("Once granted, press your hotkey again to transform text."), this);
    after->setWordWrap(true);
    setTextTone(after, TextTone::secondary);
    after->setFont(AppTheme::font(TextStyle::bodySmall));
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("accessibilityClose"));
    m_close->setAccessibleName(tr("Close"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(m_card);
    layout->addWidget(after);
    layout->addWidget(m_close, 0, Qt::AlignRight);

    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // An unknown status (empty) and a denied one (false) both compare unequal to true and leave
    // the dialog open. The visibility test avoids accepting a dialog that has already ended but is
    // still waiting for its deletion. With the dialog as context object, the connection ends when
    // the dialog is destroyed.
    connect(&status, &AccessibilityStatusNotifier::changed, this, [this, &status] {
        if (status.value() == std::optional<bool>(true) && isVisible())
            accept();
    });
    // Not leaked: the closer makes itself a child of the dialog.
    new OutsideClickCloser(this);
}

QCoro::Task<> showAccessibilityRequiredDialog(QWidget* parent, AccessibilityStatusNotifier& status,
                                              std::function<QCoro::Task<>()> openSettings) {
    // The result code is dropped, so the caller cannot tell a grant from Close or a click outside.
    QCoro::Task<std::optional<int>> running =
        runDialog(new AccessibilityRequiredDialog(status, std::move(openSettings), parent), DialogShow::showRaised);
    co_await std::move(running);
}
