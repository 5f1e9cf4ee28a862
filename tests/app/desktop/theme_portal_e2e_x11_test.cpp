// The "Auto" theme end to end on a private X11 desktop: the real program
// reads the desktop's colour scheme from the XDG Settings portal on the
// session's bus (played by this process) and switches its look live when the
// desktop does. Screenshots of the editor before and after the switch go to
// <build>/tests/screenshots/theme_auto_*.png, and their colours are checked.

#include "support/fake_settings_portal.h"
#include "support/gui/app_end_to_end.h"

#include "ui/theme/color_scheme.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The colour that covers most of a picture.
QColor dominantColour(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return QColor::fromRgb(best);
}

QString shotPath(const QString& name) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/") + name + QStringLiteral(".png");
}

class ThemePortalEndToEnd : public AppEndToEnd {
protected:
    QString editorWindow() { return mainWindow(900); }

    void openEditorFromTray() {
        pickTrayItem(QStringLiteral("open"));
        ASSERT_TRUE(X11Session::waitUntil([&] { return !editorWindow().isEmpty(); }, 10s)) << m_log.toStdString();
        QTest::qWait(300);
    }

    // Photographs the editor and checks that its background is `brightness`'s
    // surface; photographs again while the old look may still be fading out.
    void expectEditorIn(Brightness brightness, const QString& name) {
        const QString expected = ColorScheme::generated(brightness).color(SchemeRole::surface).name();
        QString seen;
        for (int attempt = 0; attempt < 20 && seen != expected; ++attempt) {
            screenshot(editorWindow(), name);
            const QImage shot(shotPath(name));
            ASSERT_FALSE(shot.isNull()) << name.toStdString();
            seen = dominantColour(shot).name();
        }
        EXPECT_EQ(seen.toStdString(), expected.toStdString())
            << name.toStdString() << ": the background is not the "
            << (brightness == Brightness::dark ? "dark" : "light") << " theme's surface";
    }
};

TEST_F(ThemePortalEndToEnd, AutoFollowsThePortalAtStartAndSwitchesLive) {
    // Under Xvfb the desktop's own palette is light: a dark start comes from the portal.
    FakeSettingsPortal portal(FakeSettingsPortal::Version::current, 1);
    const QString error = portal.start(m_session->busAddress());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    m_prefs["theme_mode"] = 0; // Auto
    startApp();
    ASSERT_TRUE(waitForLog("desktop colour scheme: dark")) << m_log.toStdString();
    openEditorFromTray();
    expectEditorIn(Brightness::dark, QStringLiteral("theme_auto_portal_dark"));

    // The desktop switches to light while the editor is on screen.
    portal.changeColorScheme(2);
    ASSERT_TRUE(waitForLog("desktop colour scheme changed: light")) << m_log.toStdString();
    expectEditorIn(Brightness::light, QStringLiteral("theme_auto_portal_light"));
    EXPECT_GE(portal.readOneCalls(), 1);
}

} // namespace
