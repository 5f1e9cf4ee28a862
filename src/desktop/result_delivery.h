#pragma once

#include "core/models/palette_chain.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

class AppSettingsNotifier;
class ClipboardManager;
class RecentHistoryNotifier;

// How a result reached the user.
enum class DeliveryOutcome {
    // Nothing to deliver (an empty result).
    nothing,
    // Pasted into the window the text came from.
    pasted,
    // Auto-paste is off: the result was placed on the clipboard, as asked.
    copied,
    // The source window was gone; the result stays on the clipboard.
    leftOnClipboard,
    // The source is a terminal with no paste key that is safe to send; the
    // result stays on the clipboard.
    leftOnClipboardInTerminal,
    // The desktop lets no program send keys; the result stays on the clipboard.
    leftOnClipboardNoKeys,
};

// A finished delivery: what happened, and the notice the user was shown
// (empty when the outcome needs none).
struct Delivery {
    DeliveryOutcome outcome = DeliveryOutcome::nothing;
    QString noticeTitle;
    QString notice;
};

// The one way a result leaves the program: its steps go into the history, the
// text is pasted back (or only copied, when auto-paste is off), and when it had
// to be left on the clipboard the user is told why. The transform hotkeys, the
// palette's accept and the editor's copy all come through here.
class ResultDelivery final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        ClipboardManager& paste;
        RecentHistoryNotifier& history;
        AppSettingsNotifier& settings;
        // Shows a short notice outside the (hidden) window, e.g. from the tray.
        std::function<void(const QString& title, const QString& message)> notify;
    };

    explicit ResultDelivery(Dependencies dependencies, QObject* parent = nullptr);

    // Records `steps` (in order, not awaited by the paste) and delivers `result`.
    // `settleDelay` passes between the call and the paste, so that a window
    // that was just hidden has handed the focus back to the source first.
    QCoro::Task<Delivery> deliver(QString result, QList<ChainStep> steps,
                                  std::chrono::milliseconds settleDelay = std::chrono::milliseconds(0));

    // Places the text on the clipboard (the editor's "Copy to clipboard").
    void copyToClipboard(const QString& text);

Q_SIGNALS:
    // A delivery finished (tests and diagnostics).
    void delivered(const Delivery& delivery);

private:
    Delivery describe(DeliveryOutcome outcome);

    Dependencies m_deps;
    // Why no key can be sent is explained at the first such delivery only.
    bool m_explainedNoKeys = false;
};
