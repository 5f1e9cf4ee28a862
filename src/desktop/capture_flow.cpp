/*
 * Turns a hotkey press into a captured selection, then into an open palette or a delivered result.
 * Both hotkey handlers first check whether the palette is showing and, if so, only signal it;
 * otherwise they need the accessibility permission, capture the text into the shared state, and
 * open the palette or try a headless run. The handlers are coroutines, and the flow can be
 * destroyed or disposed during a wait, so they check a guarded pointer and then m_disposed before
 * touching members again.
 */
#include "desktop/capture_flow.h"

#include "core/utils/clock.h"
#include "desktop/clipboard_manager.h"
#include "desktop/result_delivery.h"
#include "desktop/window_service.h"
#include "platform/accessibility_service.h"
#include "platform/global_hotkey.h"
#include "state/all_transforms_notifier.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/captured_text_notifier.h"
#include "state/transform_hotkeys_notifier.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_registry.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(lcCapture, "tandry.capture")
// Off unless asked for (QT_LOGGING_RULES="tandry.perf.debug=true").
Q_LOGGING_CATEGORY(lcPerf, "tandry.perf", QtInfoMsg)

} // namespace

CaptureFlow::CaptureFlow(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {}

// Nothing in this class leaves palette mode once openPalette() has set it, so the visibility test
// is what lets a press with the window hidden start a new capture.
bool CaptureFlow::paletteIsShowing() const {
    return m_deps.state.appMode().value() == AppMode::palette && m_deps.windows.isVisible();
}

QCoro::Task<> CaptureFlow::onPaletteHotkey() {
    QPointer<CaptureFlow> self(this);
    if (paletteIsShowing()) {
        // A press 200 ms after opening does nothing at all: it is too early to expand, and the
        // return below keeps it from capturing again.
        if (isPaletteSettled())
            Q_EMIT expandRequested();
        co_return;
    }
    m_sincePress.start();
    m_pressTime = m_hotkeyBackend ? m_hotkeyBackend->lastPressTime() : std::nullopt;
    // The order of the tests matters: self is looked at only after the wait, and m_disposed is
    // read only when self is still there.
    if (!co_await ensureAccessibility() || !self || self->m_disposed)
        co_return;
    // The returned text is not needed here, because the capture has stored it in the state; an
    // empty capture opens the palette too.
    co_await self->captureFromSourceApp();
    if (!self || self->m_disposed)
        co_return;
    self->m_sinceCaptured.start();
    qCDebug(lcPerf).noquote() << QStringLiteral("palette hotkey -> captured text: %1 ms")
                                     .arg(self->m_sincePress.nsecsElapsed() / 1e6, 0, 'f', 1);
    self->openPalette();
}

QCoro::Task<> CaptureFlow::onTransformHotkey(QString transformId) {
    QPointer<CaptureFlow> self(this);
    AppState& state = m_deps.state;
    // A transform without a hotkey of its own (`tandry-text apply ID` bound in
    // the desktop's settings) is applied at once, as the command says; an AI
    // transform, or one that fails, still opens in the palette.
    const std::optional<TransformHotkey> assignment = state.transformHotkeys().assignmentFor(transformId);
    const bool skipPreview = assignment ? assignment->skipPreview : true;
    // Looked up before any key is sent, so an unknown id ends without a capture. The definition is
    // held by value and outlasts the waits below.
    const std::optional<TransformDefinition> transform = findTransform(state.allTransforms().value(), transformId);
    if (!transform)
        co_return;
    if (paletteIsShowing()) {
        Q_EMIT runRequested(transformId, skipPreview);
        co_return;
    }
    m_pressTime = m_hotkeyBackend ? m_hotkeyBackend->lastPressTime() : std::nullopt;
    if (!co_await ensureAccessibility() || !self || self->m_disposed)
        co_return;
    const QString text = co_await self->captureFromSourceApp();
    if (!self || self->m_disposed)
        co_return;
    // A run that takes its time (AI, the user's own programs) goes through
    // the palette, where it shows its progress and Esc stops it.
    if (skipPreview && !transform->runsAsynchronously() && !text.isEmpty()) {
        // False means nothing was delivered, for example because the output was empty; the palette
        // then opens and gets the same transform to run.
        const bool delivered = co_await self->applyHeadless(*transform, text);
        if (delivered || !self || self->m_disposed)
            co_return;
    }
    self->openPalette();
    Q_EMIT self->runRequested(transformId, skipPreview);
}

QCoro::Task<bool> CaptureFlow::applyHeadless(TransformDefinition transform, QString text) {
    QPointer<CaptureFlow> self(this);
    // A local transform's run completes inside start(); the result is its last event.
    std::unique_ptr<TransformRun> run = m_deps.state.transformExecutor().execute(transform, text);
    std::optional<QString> error;
    // Connected before start(), because a local run can fail inside that call and the error would
    // otherwise be missed.
    connect(run.get(), &TransformRun::failed, this, [&error](const TransformError& e) { error = e.text(); });
    run->start();
    if (error || run->isRunning()) {
        // Ids only: the user's text never goes to the log.
        qCDebug(lcCapture).noquote() << "headless transform" << transform.id << "failed";
        co_return false;
    }
    const QString output = run->outputSoFar();
    if (output.isEmpty())
        co_return false;

    QList<ChainStep> steps;
    steps.append(ChainStep{transform.id, transform.name, text, output});
    co_await m_deps.delivery.deliver(output, std::move(steps));
    // Still true when the flow is gone, since the delivery has been made and the caller must not
    // open the palette for it.
    if (!self || self->m_disposed)
        co_return true;
    self->m_deps.state.capturedText().clear();
    Q_EMIT self->headlessRunDelivered(transform.id);
    co_return true;
}

// Answers false even after the explanation was shown and closed: that press is spent, and the user
// has to press again.
QCoro::Task<bool> CaptureFlow::ensureAccessibility() {
    QPointer<CaptureFlow> self(this);
    if (co_await m_deps.accessibility.isTrusted())
        co_return true;
    if (!self || self->m_disposed)
        co_return false;
    if (self->m_deps.explainAccessibility)
        co_await self->m_deps.explainAccessibility();
    co_return false;
}

QCoro::Task<QString> CaptureFlow::captureFromSourceApp() {
    QPointer<CaptureFlow> self(this);
    const QString text = co_await m_deps.capture.captureSelectedText();
    if (!self || self->m_disposed)
        co_return text;
    // The capturing manager alone knows the window in front; without this hand-over the pasting
    // manager would not know where the result belongs.
    self->m_deps.paste.setSourceWindow(self->m_deps.capture.sourceWindow());
    self->m_deps.state.setCapturedSourceApp(self->m_deps.capture.sourceAppClass());
    self->m_deps.state.capturedText().set(text);
    co_return text;
}

void CaptureFlow::openPalette() {
    // Dialogs over the full window close when the palette opens.
    if (m_deps.closeDialogs)
        m_deps.closeDialogs();
    AppState& state = m_deps.state;
    state.appMode().setMode(AppMode::palette);
    // Stamped before the window is shown, so that resizes caused by showing it already fall into
    // the quiet period.
    m_paletteOpenedAt = state.clock().nowUtc();
    const AppSettings& settings = state.appSettings().value();
    m_deps.windows.showPalette(settings.palettePosition, settings.paletteSize, m_pressTime);
    Q_EMIT paletteOpened();
}

// Before the first opening the answer is -1, which isPaletteSettled() takes as not settled and
// onWindowResized() as outside the quiet period.
qint64 CaptureFlow::msSincePaletteOpened() const {
    if (!m_paletteOpenedAt)
        return -1;
    return m_paletteOpenedAt->msecsTo(m_deps.state.clock().nowUtc());
}

bool CaptureFlow::isPaletteSettled() const {
    return msSincePaletteOpened() >= kPaletteSettleMs;
}

void CaptureFlow::onWindowResized(const QSize& size) {
    if (m_disposed || m_deps.state.appMode().value() != AppMode::palette)
        return;
    const qint64 since = msSincePaletteOpened();
    if (since >= 0 && since < kResizeQuietMs)
        return;
    if (!m_deps.windows.isVisible())
        return;
    m_deps.state.appSettings().setPaletteSize(PaletteSize{double(size.width()), double(size.height())});
}

void CaptureFlow::onShownOnScreen() {
    if (!m_sinceCaptured.isValid())
        return;
    qCDebug(lcPerf).noquote() << QStringLiteral(
                                     "palette on screen %1 ms after the copy landed (%2 ms after the hotkey)")
                                     .arg(m_sinceCaptured.nsecsElapsed() / 1e6, 0, 'f', 1)
                                     .arg(m_sincePress.nsecsElapsed() / 1e6, 0, 'f', 1);
    // Each capture is logged once: later showings find the timer invalid until the palette hotkey
    // captures again.
    m_sinceCaptured.invalidate();
}
