/*
 * Keeps the chords held at the hotkey facility in step with the settings and the transform
 * assignments. The public methods queue their work through _serialized(), so that releasing and
 * registering do not interleave, while the Now methods do the work and call each other directly: a
 * queued step that awaited another queued one would wait for itself. followState() makes the first
 * registrations and then connects the change handlers, which queue new ones. What is held is
 * remembered in two members, and each registration starts by releasing what they list.
 */
#include "desktop/hotkey_service.h"

#include "platform/global_hotkey.h"
#include "state/all_transforms_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/hotkey_recording_notifier.h"
#include "state/transform_hotkeys_notifier.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

namespace {

Q_LOGGING_CATEGORY(lcHotkeys, "tandry.hotkeys")

} // namespace

HotkeyService::HotkeyService(std::unique_ptr<GlobalHotkey> facility, PaletteCallback onPalette,
                             TransformCallback onTransform, QObject* parent)
    : QObject(parent), m_facility(std::move(facility)), m_onPalette(std::move(onPalette)),
      m_onTransform(std::move(onTransform)) {}

// The facility goes with the service and releases whatever it still holds.
HotkeyService::~HotkeyService() = default;

HotkeyChord HotkeyService::defaultHotKey() {
    return HotkeyChord::defaultChord();
}

QCoro::Task<bool> HotkeyService::registerHotkey(std::optional<HotkeyChord> hotkey) {
    // The chord is captured by value, because the step may have to wait its turn and run long
    // after the caller's argument is gone.
    return _serialized<bool>([this, hotkey]() { return _registerNow(hotkey); });
}

QCoro::Task<> HotkeyService::unregister() {
    return _serialized<void>([this]() { return _unregisterNow(); });
}

QCoro::Task<> HotkeyService::registerTransformHotkeys(QList<TransformHotkey> hotkeys) {
    return _serialized<void>([this, hotkeys]() { return _registerTransformHotkeysNow(hotkeys); });
}

QCoro::Task<> HotkeyService::unregisterTransformHotkeys() {
    return _serialized<void>([this]() { return _unregisterTransformHotkeysNow(); });
}

QCoro::Task<> HotkeyService::dispose() {
    // Both releases form one step, so no queued registration can slip in between. The lambda is a
    // coroutine that uses its captures after a wait, so its closure has to live until the task
    // ends.
    return _serialized<void>([this]() -> QCoro::Task<> {
        QPointer<HotkeyService> self(this);
        co_await _unregisterNow();
        if (!self)
            co_return;
        co_await _unregisterTransformHotkeysNow();
    });
}

// The old chord is released before the new one is tried. If the facility refuses the new one, no
// palette hotkey is held and the answer is false.
QCoro::Task<bool> HotkeyService::_registerNow(std::optional<HotkeyChord> hotkey) {
    QPointer<HotkeyService> self(this);
    co_await _unregisterNow();
    if (!self)
        co_return false;

    const HotkeyChord chord = hotkey.value_or(defaultHotKey());
    // A named handler: GCC 12 destroys a lambda temporary inside a co_await
    // expression twice.
    GlobalHotkey::PressHandler onPress = [self] {
        if (self && self->m_onPalette)
            self->m_onPalette();
    };
    const Result<std::monostate> outcome = co_await m_facility->registerHotkey(chord, onPress);
    if (!self)
        co_return false;
    if (!outcome) {
        _reportFailure(QStringLiteral("Failed to register hotkey ") + chord.displayName() + QStringLiteral(": ") +
                       outcome.error());
        co_return false;
    }
    // Remembered only on success, so _unregisterNow() does not release a chord that was refused.
    m_registeredHotkey = chord;
    co_return true;
}

QCoro::Task<> HotkeyService::_unregisterNow() {
    if (!m_registeredHotkey)
        co_return;
    // Forgotten before the wait: whatever the facility does, the chord is no
    // longer ours to release twice.
    const HotkeyChord chord = *std::exchange(m_registeredHotkey, std::nullopt);
    co_await m_facility->unregisterHotkey(chord);
}

QCoro::Task<> HotkeyService::_registerTransformHotkeysNow(QList<TransformHotkey> hotkeys) {
    QPointer<HotkeyService> self(this);
    co_await _unregisterTransformHotkeysNow();
    if (!self)
        co_return;

    // The list is a by-value parameter and lives in the coroutine's frame, which keeps this
    // reference valid across the waits in the loop.
    for (const TransformHotkey& assignment : hotkeys) {
        const QString transformId = assignment.transformId;
        // The list keeps one assignment per transform; should a damaged one
        // repeat an id, the earlier chord is released rather than left
        // grabbed with nothing to release it later.
        if (const auto earlier = m_registeredTransformHotkeys.constFind(transformId);
            earlier != m_registeredTransformHotkeys.constEnd()) {
            // Copied first, because erasing the entry invalidates the iterator.
            const HotkeyChord chord = *earlier;
            m_registeredTransformHotkeys.erase(earlier);
            co_await m_facility->unregisterHotkey(chord);
            if (!self)
                co_return;
        }
        GlobalHotkey::PressHandler onPress = [self, transformId] {
            if (self && self->m_onTransform)
                self->m_onTransform(transformId);
        };
        const Result<std::monostate> outcome = co_await m_facility->registerHotkey(assignment.hotKey, onPress);
        if (!self)
            co_return;
        if (!outcome) {
            _reportFailure(QStringLiteral("Failed to register transform hotkey ") + assignment.hotKey.displayName() +
                           QStringLiteral(" for ") + transformId + QStringLiteral(": ") + outcome.error());
            // One refused chord does not cost the others: the failure is reported and the loop
            // goes on.
            continue;
        }
        m_registeredTransformHotkeys.insert(transformId, assignment.hotKey);
    }
}

QCoro::Task<> HotkeyService::_unregisterTransformHotkeysNow() {
    // Taken out of the member before the first wait, so the loop walks a map of its own and no
    // chord is listed as held while it is being released.
    const QMap<QString, HotkeyChord> registered = std::exchange(m_registeredTransformHotkeys, {});
    QPointer<HotkeyService> self(this);
    for (const HotkeyChord& chord : registered) {
        co_await m_facility->unregisterHotkey(chord);
        if (!self)
            co_return;
    }
}

void HotkeyService::_reportFailure(const QString& message) {
    qCWarning(lcHotkeys).noquote() << message;
    Q_EMIT registrationFailed(message);
}

// The notifiers are kept as plain pointers for the change handlers and stay owned by the caller.
// The answer is that of the first palette registration, or false when a recording is under way and
// nothing is registered yet.
QCoro::Task<bool> HotkeyService::followState(AppSettingsNotifier& settings, TransformHotkeysNotifier& hotkeys,
                                             AllTransformsNotifier& transforms, HotkeyRecordingNotifier& recording) {
    m_settings = &settings;
    m_assignments = &hotkeys;
    m_transforms = &transforms;
    m_recording = &recording;
    m_followedHotkey = settings.value().hotkey;
    m_suspended = recording.value();

    // The task starts at once and so takes its place ahead of the transform hotkeys, but it is
    // awaited only at the end, after the handlers are connected; a change during the wait is
    // therefore not missed.
    std::optional<QCoro::Task<bool>> initialPalette;
    if (!m_suspended)
        initialPalette.emplace(registerHotkey(m_followedHotkey));
    // Comes before the assignments are read, so that no chord is registered for a transform that
    // no longer exists.
    _pruneUnknownTransforms();
    if (!m_suspended)
        registerTransformHotkeys(hotkeys.value());

    // Connected only now: the start-up prune above is followed by its own
    // registration, not by a second one from the change it causes.
    connect(&settings, &StateNotifierBase::changed, this, &HotkeyService::_onSettingsChanged);
    connect(&hotkeys, &StateNotifierBase::changed, this, &HotkeyService::_onAssignmentsChanged);
    connect(&transforms, &StateNotifierBase::changed, this, &HotkeyService::_onTransformsChanged);
    connect(&recording, &StateNotifierBase::changed, this, &HotkeyService::_onRecordingChanged);

    if (!initialPalette)
        co_return false;
    co_return co_await std::move(*initialPalette);
}

void HotkeyService::_onSettingsChanged() {
    const std::optional<HotkeyChord>& hotkey = m_settings->value().hotkey;
    // The signal comes for changes to other settings too; without this comparison each of them
    // would release and register the palette hotkey again.
    if (hotkey == m_followedHotkey)
        return;
    m_followedHotkey = hotkey;
    // While suspended the new chord waits for the end of the recording, which
    // registers whatever the settings hold then.
    if (!m_suspended)
        registerHotkey(hotkey);
}

void HotkeyService::_onAssignmentsChanged() {
    if (!m_suspended)
        registerTransformHotkeys(m_assignments->value());
}

void HotkeyService::_onTransformsChanged() {
    // If this removes an assignment, the change it causes reaches _onAssignmentsChanged(), which
    // registers the remaining list anew.
    _pruneUnknownTransforms();
}

void HotkeyService::_onRecordingChanged() {
    const bool recording = m_recording->value();
    if (recording == m_suspended)
        return;
    m_suspended = recording;
    // The chords are released during a recording so that pressing one of them does not set off its
    // command. Afterwards the current values are registered, not the ones released, which picks up
    // whatever changed in between.
    if (recording) {
        unregister();
        unregisterTransformHotkeys();
    } else {
        registerHotkey(m_settings->value().hotkey);
        registerTransformHotkeys(m_assignments->value());
    }
}

void HotkeyService::_pruneUnknownTransforms() {
    QSet<QString> known;
    for (const TransformDefinition& transform : m_transforms->value())
        known.insert(transform.id);
    m_assignments->pruneUnknown(known);
}
