#pragma once

#include "core/models/app_settings.h"
#include "ui/theme/app_theme.h"

#include <QObject>
#include <QPointer>
#include <functional>

class AppSettingsNotifier;
class QApplication;
class QVariantAnimation;

// Holds the light and the dark theme (built once) and follows the stored
// theme mode: "system" asks the desktop, "light" and "dark" choose directly.
// A change of the effective brightness is applied to the application at once
// (palette, style layer, font) and announced with aboutToChange() first, so a
// window can keep a picture of the old look and fade it out; during the
// 200 ms fade current() is the linear blend of the two themes.
class ThemeManager final : public QObject {
    Q_OBJECT
public:
    static constexpr int kCrossFadeMs = 200;

    // `systemPrefersDark` answers for the "system" mode; none reads the
    // desktop's palette as it was before the first theme was applied.
    ThemeManager(AppSettingsNotifier& settings, std::function<bool()> systemPrefersDark = {},
                 QObject* parent = nullptr);
    ~ThemeManager() override;

    const AppTheme& light() const { return m_light; }
    const AppTheme& dark() const { return m_dark; }
    // The theme to draw with now: the target, or the blend during a fade.
    const AppTheme& current() const { return m_current; }
    // The brightness the stored mode asks for.
    Brightness brightness() const { return m_brightness; }
    bool isFading() const;

    // Applies the current target to the running application (style, palette,
    // style layer, font). Called once at start; later changes apply themselves.
    void applyToApplication();

    // The brightness `mode` resolves to.
    Brightness resolve(ThemeMode mode) const;

Q_SIGNALS:
    // The effective theme is about to switch (the old look is still on screen).
    void aboutToChange();
    // current() changed: a switch, or a step of the fade.
    void themeChanged();

private:
    void _onSettingsChanged();
    void _switchTo(Brightness brightness);

    AppSettingsNotifier& m_settings;
    std::function<bool()> m_systemPrefersDark;
    AppTheme m_light;
    AppTheme m_dark;
    AppTheme m_current;
    AppTheme m_fadeFrom;
    Brightness m_brightness;
    QPointer<QVariantAnimation> m_fade;
    bool m_applied = false;
};
