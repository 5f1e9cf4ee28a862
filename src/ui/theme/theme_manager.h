#pragma once

#include "core/models/app_settings.h"
#include "platform/desktop_color_scheme.h"
#include "ui/theme/app_theme.h"

#include <QObject>
#include <QPointer>
#include <functional>

class AppSettingsNotifier;
class QApplication;

// The one owner of the look: holds the light and the dark theme (built once),
// follows the stored theme mode ("system" asks the desktop, live where the
// desktop announces its preference; "light" and "dark" choose directly) and
// applies the theme to the application — its palette and the one style
// sheet — in a single step. Views never hold it: they paint from their
// palette() and react to QEvent::PaletteChange.
// aboutToChange() comes first, while the old look is still on screen, so a
// window can keep a picture of it and fade that out over kCrossFadeMs.
class ThemeManager final : public QObject {
    Q_OBJECT
public:
    // How long the window's picture of the old look takes to fade out.
    static constexpr int kCrossFadeMs = 200;

    // `systemPrefersDark` answers for the "system" mode; none reads the
    // desktop's palette as it was before the first theme was applied.
    ThemeManager(AppSettingsNotifier& settings, std::function<bool()> systemPrefersDark = {},
                 QObject* parent = nullptr);
    // The "system" mode follows `desktop`'s dark or light preference, switching
    // as it changes; while it states none, `systemPrefersDark` answers as above.
    ThemeManager(AppSettingsNotifier& settings, DesktopColorScheme& desktop,
                 std::function<bool()> systemPrefersDark = {}, QObject* parent = nullptr);
    ~ThemeManager() override;

    const AppTheme& light() const { return m_light; }
    const AppTheme& dark() const { return m_dark; }
    // The theme the stored mode asks for.
    const AppTheme& current() const { return m_brightness == Brightness::dark ? m_dark : m_light; }
    // The brightness the stored mode asks for.
    Brightness brightness() const { return m_brightness; }

    // Applies current() to the running application (style, palette, style
    // sheet, font). Called once at start; later changes apply themselves.
    void applyToApplication();

    // The brightness `mode` resolves to.
    Brightness resolve(ThemeMode mode) const;

Q_SIGNALS:
    // The effective theme is about to switch (the old look is still on screen).
    void aboutToChange();
    // current() changed and, once applied, is on the application: once per switch.
    void themeChanged();

private:
    ThemeManager(AppSettingsNotifier& settings, DesktopColorScheme* desktop, std::function<bool()> systemPrefersDark,
                 QObject* parent);
    // Resolves the stored mode again (the mode or the desktop's preference changed).
    void _onSettingsChanged();
    void _switchTo(Brightness brightness);

    AppSettingsNotifier& m_settings;
    QPointer<DesktopColorScheme> m_desktop;
    std::function<bool()> m_systemPrefersDark;
    AppTheme m_light;
    AppTheme m_dark;
    Brightness m_brightness;
    bool m_applied = false;
};
