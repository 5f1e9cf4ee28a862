#include "ui/theme/theme_manager.h"

#include "state/app_settings_notifier.h"

#include <QApplication>
#include <QEasingCurve>
#include <QStyleFactory>
#include <QVariantAnimation>

namespace {

// The desktop's own palette, read before ours replaces it.
bool desktopPaletteIsDark() {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    if (qEnvironmentVariable("GTK_THEME").contains(QStringLiteral(":dark"), Qt::CaseInsensitive))
        return true;
    return window.lightness() < 128;
}

} // namespace

ThemeManager::ThemeManager(AppSettingsNotifier& settings, std::function<bool()> systemPrefersDark, QObject* parent)
    : QObject(parent), m_settings(settings), m_light(AppTheme::build(Brightness::light)),
      m_dark(AppTheme::build(Brightness::dark)), m_current(m_light), m_fadeFrom(m_light),
      m_brightness(Brightness::light) {
    if (!systemPrefersDark) {
        const bool dark = desktopPaletteIsDark();
        systemPrefersDark = [dark] { return dark; };
    }
    m_systemPrefersDark = std::move(systemPrefersDark);
    m_brightness = resolve(m_settings.value().themeMode);
    m_current = m_brightness == Brightness::dark ? m_dark : m_light;
    connect(&m_settings, &AppSettingsNotifier::changed, this, &ThemeManager::_onSettingsChanged);
}

ThemeManager::~ThemeManager() = default;

bool ThemeManager::isFading() const {
    return m_fade && m_fade->state() == QAbstractAnimation::Running;
}

Brightness ThemeManager::resolve(ThemeMode mode) const {
    switch (mode) {
    case ThemeMode::light: return Brightness::light;
    case ThemeMode::dark: return Brightness::dark;
    case ThemeMode::system: break;
    }
    return m_systemPrefersDark() ? Brightness::dark : Brightness::light;
}

void ThemeManager::applyToApplication() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    const AppTheme& target = m_brightness == Brightness::dark ? m_dark : m_light;
    if (!m_applied) {
        // Fusion draws every stock control from the palette alone.
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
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
    Q_EMIT aboutToChange();
    m_fadeFrom = m_current;
    m_brightness = brightness;
    if (m_applied)
        applyToApplication();
    if (m_fade)
        m_fade->stop();
    else {
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(kCrossFadeMs);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->setEasingCurve(QEasingCurve::Linear);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            const AppTheme& to = m_brightness == Brightness::dark ? m_dark : m_light;
            m_current = AppTheme::lerp(m_fadeFrom, to, value.toDouble());
            Q_EMIT themeChanged();
        });
        connect(m_fade, &QVariantAnimation::finished, this, [this] {
            m_current = m_brightness == Brightness::dark ? m_dark : m_light;
            Q_EMIT themeChanged();
        });
    }
    m_current = m_fadeFrom;
    m_fade->start();
}
