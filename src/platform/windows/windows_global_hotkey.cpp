/*
 * Registers global hotkeys with Windows and runs the handlers bound to a chord when it is pressed.
 * Registration turns the chord into a native key, takes a RegisterHotKey id if that key is not
 * grabbed yet, and adds the handler to the route table. A press goes the other way, from the id
 * through m_keys to the native key and its handlers. m_ids and m_keys mirror each other and must
 * change together with the window's registrations.
 */
#include "platform/windows/windows_global_hotkey.h"

#include "platform/windows/windows_hotkey_code.h"

#include <QLoggingCategory>
#include <QMetaObject>

namespace {

Q_LOGGING_CATEGORY(lcWindowsHotkey, "tandry.hotkeys.windows")

// RegisterHotKey ids of an application must lie in 0x0000-0xBFFF.
constexpr int kLastApplicationId = 0xBFFF;

HotkeyRouteTable::NativeKey nativeKeyOf(const WindowsHotkeyCode& code) {
    // Modifiers fill the upper 32 bits and the virtual key the lower: 0x4002 and 0x43 give
    // 0x0000400200000043. The cast comes before the shift because shifting a 32-bit value by 32 is
    // undefined.
    return (HotkeyRouteTable::NativeKey(code.modifiers) << 32) | code.virtualKey;
}

} // namespace

std::unique_ptr<GlobalHotkey> GlobalHotkey::forPlatform() {
    return std::make_unique<WindowsGlobalHotkey>();
}

WindowsGlobalHotkey::WindowsGlobalHotkey(QObject* parent)
    : QObject(parent), m_window([this](int id) { _pressed(id); }) {
    if (!m_window.isValid())
        qCWarning(lcWindowsHotkey) << "could not create the hotkey window; global hotkeys are unavailable";
}

WindowsGlobalHotkey::~WindowsGlobalHotkey() = default;

QCoro::Task<Result<std::monostate>> WindowsGlobalHotkey::registerHotkey(HotkeyChord chord, PressHandler onPress) {
    co_return _register(chord, std::move(onPress));
}

QCoro::Task<> WindowsGlobalHotkey::unregisterHotkey(HotkeyChord chord) {
    _unregister(chord.identifier);
    co_return;
}

Result<std::monostate> WindowsGlobalHotkey::_register(const HotkeyChord& chord, PressHandler onPress) {
    // Registering an identifier again replaces its earlier chord. As this happens first, a failure
    // further down leaves the identifier without a hotkey.
    _unregister(chord.identifier);
    const Result<WindowsHotkeyCode> code = windowsHotkeyCodeFor(chord);
    if (!code)
        return Result<std::monostate>::failure(code.error());

    const HotkeyRouteTable::NativeKey nativeKey = nativeKeyOf(code.value());
    // Windows refuses the same combination twice, so a further identifier with an already grabbed
    // chord shares the existing id and only adds a route.
    if (!m_routes.isGrabbed(nativeKey)) {
        const int id = _nextId();
        if (id == 0)
            return Result<std::monostate>::failure(QStringLiteral("too many global hotkeys"));
        const std::uint32_t error = m_window.registerHotkey(id, code.value().modifiers, code.value().virtualKey);
        if (error == kWin32HotkeyAlreadyRegistered)
            return Result<std::monostate>::failure(QString::fromLatin1(kHotkeyTakenMessage));
        if (error != 0)
            return Result<std::monostate>::failure(QString::fromLocal8Bit(Win32HotkeyWindow::errorText(error)));
        m_ids.insert(nativeKey, id);
        m_keys.insert(id, nativeKey);
    }
    m_routes.add(chord.identifier, nativeKey, std::move(onPress));
    return Result<std::monostate>::success({});
}

void WindowsGlobalHotkey::_unregister(const QString& identifier) {
    // Only a key handed back by the route table is given up in Windows; otherwise the registration
    // and both maps stay as they are.
    const std::optional<HotkeyRouteTable::NativeKey> released = m_routes.remove(identifier);
    if (!released)
        return;
    const int id = m_ids.take(*released);
    m_keys.remove(id);
    m_window.unregisterHotkey(id);
}

void WindowsGlobalHotkey::_pressed(int id) {
    // A WM_HOTKEY may already be queued when its hotkey is released, so an id that is no longer
    // known is dropped.
    const auto it = m_keys.constFind(id);
    if (it == m_keys.constEnd())
        return;
    // The list is taken at the moment of the press and captured by value, so a handler that
    // changes the routes does not disturb the loop running over it.
    const QList<PressHandler> handlers = m_routes.handlersFor(*it);
    // Handlers start captures and may change the registrations; they run from
    // the event loop, not from inside the window procedure.
    QMetaObject::invokeMethod(
        this,
        [handlers] {
            for (const PressHandler& handler : handlers) {
                if (handler)
                    handler();
            }
        },
        Qt::QueuedConnection);
}

int WindowsGlobalHotkey::_nextId() {
    // Ids are reused only after a full round, and never while still in use.
    for (int attempt = 0; attempt < kLastApplicationId; ++attempt) {
        // Cycles through 1 to 0xBFFF and wraps back to 1. Id 0 is not handed out, which leaves it
        // free to mean that every id is taken.
        m_lastId = m_lastId >= kLastApplicationId ? 1 : m_lastId + 1;
        if (!m_keys.contains(m_lastId))
            return m_lastId;
    }
    return 0;
}
