#pragma once

#include "core/models/transform_definition.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class AccessibilityService;
class AppState;
class ClipboardManager;
class GlobalHotkey;
class ResultDelivery;
class WindowService;

// What a hotkey press sets going: capture the selection of the application in
// front, then open the palette on it, hand a transform to the open palette, or
// run a local transform without any window and deliver its result. The palette
// itself is not known here: the flow announces with signals and the
// application calls the palette.
class CaptureFlow final : public QObject {
    Q_OBJECT
public:
    // A palette hotkey press counts as "expand" only once the palette has been
    // open this long; earlier presses are the same chord bouncing.
    static constexpr qint64 kPaletteSettleMs = 350;
    // Resizes this soon after opening come from showing the palette itself.
    static constexpr qint64 kResizeQuietMs = 500;

    struct Dependencies {
        AppState& state;
        WindowService& windows;
        // Copies the selection out of the source application.
        ClipboardManager& capture;
        // Writes results back; learns the source window of every capture.
        ClipboardManager& paste;
        ResultDelivery& delivery;
        AccessibilityService& accessibility;
        // Tells the user that synthetic keys are not allowed yet (the
        // permission dialog); completes when it closes.
        std::function<QCoro::Task<>()> explainAccessibility;
        // Closes dialogs that are open over the full window.
        std::function<void()> closeDialogs;
    };

    explicit CaptureFlow(Dependencies dependencies, QObject* parent = nullptr);

    // The hotkey backend, for the time stamp of each press (the window manager
    // hands the focus over to a window shown for that press). May be null.
    void setHotkeyBackend(const GlobalHotkey* backend) { m_hotkeyBackend = backend; }

    // The palette hotkey was pressed: capture and open the palette, or expand
    // a palette that has been open long enough.
    QCoro::Task<> onPaletteHotkey();
    // A per-transform hotkey was pressed (or `tandry-text apply ID` asked for
    // the same; a transform without a hotkey of its own is applied at once).
    QCoro::Task<> onTransformHotkey(QString transformId);
    // Runs a local transform without showing the window and delivers its
    // result; false when the palette must take over.
    QCoro::Task<bool> applyHeadless(TransformDefinition transform, QString text);

    bool isPaletteSettled() const;
    // The window was resized; a palette resized by the user keeps its size.
    void onWindowResized(const QSize& size);
    // The window reached the screen (for the capture-path timing log).
    void onShownOnScreen();
    // No more work after this: the application is going away.
    void dispose() { m_disposed = true; }

Q_SIGNALS:
    // The palette was shown for a fresh capture.
    void paletteOpened();
    // The open palette is asked to run a transform.
    void runRequested(const QString& transformId, bool skipPreview);
    // The open palette is asked to hand over to the full window.
    void expandRequested();
    // A headless run delivered its result.
    void headlessRunDelivered(const QString& transformId);

private:
    QCoro::Task<bool> ensureAccessibility();
    QCoro::Task<QString> captureFromSourceApp();
    void openPalette();
    qint64 msSincePaletteOpened() const;
    bool paletteIsShowing() const;

    Dependencies m_deps;
    const GlobalHotkey* m_hotkeyBackend = nullptr;
    std::optional<QDateTime> m_paletteOpenedAt;
    // The time stamp of the press that started the current capture.
    std::optional<quint32> m_pressTime;
    // Capture-path timing for the "tandry.perf" log: from the hotkey press,
    // and from the moment the copied text was in hand.
    QElapsedTimer m_sincePress;
    QElapsedTimer m_sinceCaptured;
    bool m_disposed = false;
};
