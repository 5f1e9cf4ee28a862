/*
 * Carries a result from the history record through paste or copy to the notice and the finishing
 * signal. The auto-paste setting chooses the route, and the clipboard manager's answer is
 * translated into an outcome from which the notice text is derived. Delivery is a coroutine that
 * may outlast its object, so members are used before the first suspension or after the guard
 * pointer has been checked.
 */
#include "desktop/result_delivery.h"

#include "desktop/clipboard_manager.h"
#include "state/app_settings_notifier.h"
#include "state/recent_history_notifier.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcDelivery, "tandry.delivery")

DeliveryOutcome outcomeOf(ClipboardManager::PasteOutcome outcome) {
    switch (outcome) {
    case ClipboardManager::PasteOutcome::nothingToPaste:
        return DeliveryOutcome::nothing;
    case ClipboardManager::PasteOutcome::pasted:
        return DeliveryOutcome::pasted;
    case ClipboardManager::PasteOutcome::leftOnClipboard:
        return DeliveryOutcome::leftOnClipboard;
    case ClipboardManager::PasteOutcome::leftOnClipboardInTerminal:
        return DeliveryOutcome::leftOnClipboardInTerminal;
    case ClipboardManager::PasteOutcome::leftOnClipboardNoKeys:
        return DeliveryOutcome::leftOnClipboardNoKeys;
    }
    return DeliveryOutcome::nothing;
}

} // namespace

ResultDelivery::ResultDelivery(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {}

QCoro::Task<Delivery> ResultDelivery::deliver(QString result, QList<ChainStep> steps,
                                              std::chrono::milliseconds settleDelay) {
    // Becomes null when the object is destroyed, which can happen during either wait below.
    QPointer<ResultDelivery> self(this);
    // Written beside the paste, not before it: the database may be slow.
    m_deps.history.record(std::move(steps));
    // An empty result still has its steps recorded, but the clipboard stays untouched and neither
    // a notice nor the signal follows.
    if (result.isEmpty())
        co_return Delivery{};

    // Bound before the first suspension so that the paste after the delay does not go through a
    // member of an object that may be gone. The clipboard manager itself must outlive the
    // delivery.
    ClipboardManager& paste = m_deps.paste;
    DeliveryOutcome outcome = DeliveryOutcome::copied;
    if (m_deps.settings.value().autoPasteEnabled) {
        // A zero delay skips the timer, so the paste begins without a detour through the event
        // loop.
        if (settleDelay.count() > 0)
            co_await QCoro::sleepFor(settleDelay);
        outcome = outcomeOf(co_await paste.pasteBack(result));
    } else {
        paste.writeText(result);
    }
    // The caller still learns the outcome, but without the object there is no notice and no
    // signal.
    if (!self)
        co_return Delivery{outcome, {}, {}};

    // Called once per delivery, because describing an outcome can use up the one-time explanation.
    const Delivery delivery = self->describe(outcome);
    // Sizes only: the user's text never goes to the log.
    qCDebug(lcDelivery).noquote() << "delivered" << result.size() << "chars, outcome" << int(outcome);
    if (!delivery.notice.isEmpty()) {
        qCInfo(lcDelivery) << "the result was left on the clipboard; the user was told";
        if (self->m_deps.notify)
            self->m_deps.notify(delivery.noticeTitle, delivery.notice);
    }
    Q_EMIT self->delivered(delivery);
    co_return delivery;
}

void ResultDelivery::copyToClipboard(const QString& text) {
    m_deps.paste.writeText(text);
}

Delivery ResultDelivery::describe(DeliveryOutcome outcome) {
    switch (outcome) {
    case DeliveryOutcome::leftOnClipboardNoKeys:
        // The exchange returns the old flag and sets it in one step: the first call sees false and
        // gives the long text, later calls see true and fall through to the short one.
        if (!std::exchange(m_explainedNoKeys, true))
            return {outcome, tr("Result copied"),
                    tr("This desktop does not let Tandry Text press keys for you, so it cannot paste. The result is "
                       "on the clipboard: press Ctrl+V to paste it.")};
        return {outcome, tr("Result copied"), tr("Press Ctrl+V to paste it.")};
    case DeliveryOutcome::leftOnClipboard:
        return {outcome, tr("Result copied"),
                tr("The window the text came from is gone; the result is on the clipboard.")};
    case DeliveryOutcome::leftOnClipboardInTerminal:
        return {outcome, tr("Tandry Text"),
                tr("This terminal has no paste shortcut that is safe to send. The result is on the clipboard: paste "
                   "it with the terminal's own paste command.")};
    case DeliveryOutcome::nothing:
    case DeliveryOutcome::pasted:
    case DeliveryOutcome::copied:
        break;
    }
    return {outcome, {}, {}};
}
