/*
 * Resolves the stored theme mode to light or dark and puts the matching theme on the application.
 * Both themes are built in the constructor, so a switch only flips m_brightness and reapplies.
 * Changes of the settings and of the desktop's preference both arrive in _onSettingsChanged, which
 * resolves again and calls _switchTo only when the result differs. Before the first
 * applyToApplication a switch still emits its signals but leaves the application's look alone.
 */
#include "ui/theme/theme_manager.h"

#include "state/app_settings_notifier.h"
#include "ui/theme/app_style.h"

#include <QApplication>

namespace {

// The desktop's own palette, read before ours replaces it.
bool desktopPaletteIsDark() {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // A GTK_THEME such as "Name:dark" wins over the palette.
    if (qEnvironmentVariable("GTK_THEME").contains(QStringLiteral(":dark"), Qt::CaseInsensitive))
        return true;
    return window.lightness() < 128;
}

} // namespace

ThemeManager::ThemeManager(AppSettingsNotifier& settings, std::function<bool()> systemPrefersDark, QObject* parent)
    : ThemeManager(settings, nullptr, std::move(systemPrefersDark), parent) {}

ThemeManager::ThemeManager(AppSettingsNotifier& settings, DesktopColorScheme& desktop,
                           std::function<bool()> systemPrefersDark, QObject* parent)
    : ThemeManager(settings, &desktop, std::move(systemPrefersDark), parent) {}

ThemeManager::ThemeManager(AppSettingsNotifier& settings, DesktopColorScheme* desktop,
                           std::function<bool()> systemPrefersDark, QObject* parent)
    : QObject(parent), m_settings(settings), m_desktop(desktop), m_light(AppTheme::build(Brightness::light)),
      m_dark(AppTheme::build(Brightness::dark)), m_brightness(Brightness::light) {
    if (!systemPrefersDark) {
        // Read once and captured by value: after applyToApplication the application palette is
        // ours, and asking it again would only return our own choice.
        const bool dark = desktopPaletteIsDark();
        systemPrefersDark = [dark] { return dark; };
    }
    m_systemPrefersDark = std::move(systemPrefersDark);
    // Must follow the line above, because resolve() may call m_systemPrefersDark.
    m_brightness = resolve(m_settings.value().themeMode);
    connect(&m_settings, &AppSettingsNotifier::changed, this, &ThemeManager::_onSettingsChanged);
    if (m_desktop)
        connect(m_desktop, &DesktopColorScheme::preferenceChanged, this, &ThemeManager::_onSettingsChanged);
}

ThemeManager::~ThemeManager() = default;

Brightness ThemeManager::resolve(ThemeMode mode) const {
    switch (mode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    // m_desktop is null when none was given or once the object is destroyed; both cases fall
    // through to the callback, as does a desktop without a preference.
    switch (m_desktop ? m_desktop->preference() : DesktopColorScheme::Preference::none) {
    case DesktopColorScheme::Preference::dark:
        return Brightness::dark;
    case DesktopColorScheme::Preference::light:
        return Brightness::light;
    case DesktopColorScheme::Preference::none:
        break;
    }
    return m_systemPrefersDark() ? Brightness::dark : Brightness::light;
}

void ThemeManager::applyToApplication() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    const AppTheme& target = current();
    // Style and font are the same for both themes, so they are set once; palette and style sheet
    // are set again at each switch.
    if (!m_applied) {
        QApplication::setStyle(new AppStyle);
        QApplication::setFont(AppTheme::font(TextStyle::bodyMedium));
        m_applied = true;
    }
    QApplication::setPalette(target.palette());
    app->setStyleSheet(target.styleSheet());
}

void ThemeManager::_onSettingsChanged() {
    const Brightness wanted = resolve(m_settings.value().themeMode);
    if (wanted != m_brightness)
        _switchTo(wanted);
}

void ThemeManager::_switchTo(Brightness brightness) {
    // Windows take their picture of the old look first; then the new look
    // goes on in one step (every widget gets one palette change, not a fade
    // of them: the picture fading out covers the switch).
    Q_EMIT aboutToChange();
    // Changed before applying, since applyToApplication reads current().
    m_brightness = brightness;
    if (m_applied)
        applyToApplication();
    Q_EMIT themeChanged();
}
