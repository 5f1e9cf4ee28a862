#pragma once

// A temporary profile with the application state and both themes, for the
// offscreen widget tests, plus screenshots into <build>/tests/screenshots/.

#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "support/test_app_state.h"
#include "ui/theme/theme_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class UiTestFixture : public ::testing::Test {
protected:
    void SetUp() override { makeState(); }

    void TearDown() override {
        m_theme.reset();
        m_state.reset();
    }

    // (Re)builds the state; `releaseOrigin` is where the update feed lives.
    void makeState(const QString& releaseOrigin = QStringLiteral("http://127.0.0.1:9")) {
        m_theme.reset();
        m_state.reset();
        m_state = makeTestAppState(m_dir, {.releaseOrigin = releaseOrigin});
        m_theme = std::make_unique<ThemeManager>(m_state->appSettings(), [] { return false; });
        m_theme->applyToApplication();
    }

    AppState& state() { return *m_state; }
    ThemeManager& theme() { return *m_theme; }

    // Switches the stored theme mode (applied at once) and lets the widgets repaint.
    void useTheme(ThemeMode mode) {
        m_state->appSettings().setThemeMode(mode);
        QCoreApplication::processEvents();
    }

    // Saves a picture of `widget` as <build>/tests/screenshots/<name>.png.
    static void screenshot(QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ThemeManager> m_theme;
};
