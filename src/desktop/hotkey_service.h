#pragma once

#include "core/models/hotkey_chord.h"
#include "core/models/transform_hotkey.h"
#include "desktop/hotkey_serial_queue.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AllTransformsNotifier;
class AppSettingsNotifier;
class GlobalHotkey;
class HotkeyRecordingNotifier;
class TransformHotkeysNotifier;

// Registers the palette hotkey and the per-transform hotkeys with the global
// hotkey facility. Every operation goes through one serial queue, so the
// facility sees registrations and releases strictly in call order and never
// two at once; a failed one never blocks or fails the ones after it.
class HotkeyService final : public QObject {
    Q_OBJECT
public:
    using PaletteCallback = std::function<void()>;
    using TransformCallback = std::function<void(const QString& transformId)>;

    // `onPalette` runs when the palette hotkey is pressed, `onTransform` with
    // the transform's id when one of its hotkeys is; both on key press, from
    // the event loop. The service owns the facility.
    HotkeyService(std::unique_ptr<GlobalHotkey> facility, PaletteCallback onPalette, TransformCallback onTransform,
                  QObject* parent = nullptr);
    ~HotkeyService() override;

    // The default palette chord, Ctrl+Shift+Comma, with a fresh identifier.
    static HotkeyChord defaultHotKey();

    // Queued: replaces the palette hotkey by `hotkey` (none: the default) and
    // answers whether it could be registered. On failure no palette hotkey is
    // registered and the failure is logged.
    QCoro::Task<bool> registerHotkey(std::optional<HotkeyChord> hotkey);
    // Queued: removes the palette hotkey.
    QCoro::Task<> unregister();
    // Queued: replaces every per-transform hotkey by those of `hotkeys`, in
    // list order; a chord that cannot be registered is logged and skipped.
    QCoro::Task<> registerTransformHotkeys(QList<TransformHotkey> hotkeys);
    // Queued: removes every per-transform hotkey.
    QCoro::Task<> unregisterTransformHotkeys();
    // Queued: removes the palette hotkey, then every per-transform hotkey.
    QCoro::Task<> dispose();

    // Keeps the registrations in step with the application state: registers
    // the palette hotkey of `settings`, drops assignments of transforms that
    // no longer exist and registers the rest; afterwards re-registers when
    // the palette chord or the assignments change, prunes when the catalogue
    // changes, and suspends every hotkey while `recording` is true (a chord
    // being recorded must reach the dialog, not run an action). Call once;
    // the notifiers must outlive the service. Answers the outcome of the
    // initial palette registration.
    QCoro::Task<bool> followState(AppSettingsNotifier& settings, TransformHotkeysNotifier& hotkeys,
                                  AllTransformsNotifier& transforms, HotkeyRecordingNotifier& recording);

    // What the facility currently holds for this service (after the queued
    // operations that have completed).
    const std::optional<HotkeyChord>& registeredHotkey() const { return m_registeredHotkey; }
    const QMap<QString, HotkeyChord>& registeredTransformHotkeys() const { return m_registeredTransformHotkeys; }
    // True when no queued operation is pending.
    bool isIdle() const { return m_queue.isIdle(); }

Q_SIGNALS:
    // A chord was refused; `message` is the logged text.
    void registrationFailed(const QString& message);

private:
    template <typename T> QCoro::Task<T> _serialized(std::function<QCoro::Task<T>()> step) {
        return m_queue.run<T>(std::move(step));
    }
    QCoro::Task<bool> _registerNow(std::optional<HotkeyChord> hotkey);
    QCoro::Task<> _unregisterNow();
    QCoro::Task<> _registerTransformHotkeysNow(QList<TransformHotkey> hotkeys);
    QCoro::Task<> _unregisterTransformHotkeysNow();
    void _reportFailure(const QString& message);

    void _onSettingsChanged();
    void _onAssignmentsChanged();
    void _onTransformsChanged();
    void _onRecordingChanged();
    void _pruneUnknownTransforms();

    std::unique_ptr<GlobalHotkey> m_facility;
    PaletteCallback m_onPalette;
    TransformCallback m_onTransform;
    std::optional<HotkeyChord> m_registeredHotkey;
    QMap<QString, HotkeyChord> m_registeredTransformHotkeys;
    HotkeySerialQueue m_queue;

    // Set by followState.
    AppSettingsNotifier* m_settings = nullptr;
    TransformHotkeysNotifier* m_assignments = nullptr;
    AllTransformsNotifier* m_transforms = nullptr;
    HotkeyRecordingNotifier* m_recording = nullptr;
    // The palette chord last acted on, to tell its changes from other settings'.
    std::optional<HotkeyChord> m_followedHotkey;
    // True while the hotkeys are released for a recording.
    bool m_suspended = false;
};
