// The preferences window end to end on a private X11 desktop (Xvfb, openbox,
// trayer) with mousepad as the foreign editor: the real binary opened from
// its tray menu, keys typed with xdotool, the real preference file. Pictures
// of every section, light and dark, go to <build>/tests/screenshots/.

#include "support/gui/app_end_to_end.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
class PreferencesEndToEnd : public AppEndToEnd {
protected:
    void SetUp() override {
        AppEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_prefs["theme_mode"] = 1;
        m_prefs["translation_languages"] = json::array({"de", "ja"});
        m_prefs.erase("palette_window_position");
    }

    void startApp() {
        AppEndToEnd::startApp();
        ASSERT_TRUE(X11Session::waitUntil([&] { return trayIcon().has_value(); }, 15s)) << m_log.toStdString();
    }

    struct Window {
        QString id;
        QRect rect;
    };

    // The visible window with this exact title.
    std::optional<Window> windowNamed(const QString& title) {
        const X11Session::Output found =
            m_session->run(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                            QStringLiteral("^") + QRegularExpression::escape(title) + QStringLiteral("$")});
        for (const QString& id : QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts)) {
            const QString info =
                QString::fromUtf8(m_session->run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).out);
            const auto number = [&](const char* label) {
                return QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"))
                    .match(info)
                    .captured(1)
                    .toInt();
            };
            const QRect rect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                             number("Height"));
            if (info.contains(QStringLiteral("IsViewable")) && rect.width() > 100)
                return Window{id, rect};
        }
        return std::nullopt;
    }

    // Picks "Settings…" in the tray menu and waits for the window.
    void openSettingsFromTray() {
        const int opened = m_log.count("preferences section: general");
        pickTrayItem(QStringLiteral("settings"));
        ASSERT_TRUE(waitForLog("preferences section: general", 10s, opened + 1)) << m_log.toStdString();
        ASSERT_TRUE(X11Session::waitUntil([&] { return windowNamed(QStringLiteral("Settings")).has_value(); }, 10s));
        QTest::qWait(300);
    }

    // With the focus in the section list (as the window opens): moves down to `section`.
    void selectSection(int rowsDown, const QByteArray& name) {
        const int before = m_log.count("preferences section: " + name);
        QStringList down;
        for (int i = 0; i < rowsDown; ++i)
            down << QStringLiteral("Down");
        keys(down);
        ASSERT_TRUE(waitForLog("preferences section: " + name, 5s, before + 1)) << m_log.toStdString();
        QTest::qWait(250);
    }

    QString shotPath(const QString& name) const {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        return folder + QStringLiteral("/preferences_") + name + QStringLiteral(".png");
    }

    // A picture of a window; answers the image for checks on its colours.
    QImage screenshot(const QString& windowId, const QString& name) {
        QTest::qWait(300); // let the frame and any cross-fade settle
        const QString path = shotPath(name);
        run(QStringLiteral("import"), {QStringLiteral("-window"), windowId, path});
        return QImage(path);
    }

    static double meanLightness(const QImage& image) {
        if (image.isNull())
            return -1;
        double sum = 0;
        int count = 0;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) {
                sum += QColor(image.pixel(x, y)).lightness();
                ++count;
            }
        return count ? sum / count : -1;
    }

    json storedPreferences() {
        QFile file(preferencesPath());
        if (!file.open(QIODevice::ReadOnly))
            return json::object();
        const json value = json::parse(file.readAll().toStdString(), nullptr, false);
        return value.is_discarded() ? json::object() : value;
    }

    bool waitForStored(const std::function<bool(const json&)>& condition) {
        return X11Session::waitUntil([&] { return condition(storedPreferences()); }, 10s);
    }

    void printPerfFigures() {
        for (const QByteArray& line : m_log.split('\n'))
            if (line.contains("preferences painted"))
                std::cout << "[perf] " << line.trimmed().toStdString() << std::endl;
    }
};

// (1) "Settings…" opens General; every section pictured light; choosing Dark
// repaints the preferences and the full window behind them dark.
TEST_F(PreferencesEndToEnd, TraySettingsOpensGeneralAndDarkRepaintsOpenWindows) {
    startApp();
    openSettingsFromTray();
    std::optional<Window> settings = windowNamed(QStringLiteral("Settings"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->rect.size(), QSize(820, 600));
    const QImage generalLight = screenshot(settings->id, QStringLiteral("general_light"));
    EXPECT_GT(meanLightness(generalLight), 170) << "light theme";
    const std::optional<Window> full = windowNamed(QStringLiteral("Tandry Text"));
    ASSERT_TRUE(full) << "the window the dialog opens over";
    const double fullBefore = meanLightness(screenshot(full->id, QStringLiteral("full_window_light")));

    const QList<std::pair<int, QByteArray>> sections = {{1, "ai"}, {1, "transforms"}, {1, "hotkeys"}, {1, "usage"}};
    for (const auto& [down, name] : sections) {
        selectSection(down, name);
        screenshot(settings->id, QString::fromLatin1(name) + QStringLiteral("_light"));
    }
    // Back to General and onto the theme choice: list, close, content, then the
    // checked segment (Light); Right moves to Dark.
    keys({QStringLiteral("Home")});
    ASSERT_TRUE(waitForLog("preferences section: general", 5s, 2));
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Right"),
          QStringLiteral("space")});
    ASSERT_TRUE(waitForStored([](const json& p) { return p.value("theme_mode", -1) == 2; }))
        << storedPreferences().dump();
    QTest::qWait(500); // the cross-fade
    const QImage generalDark = screenshot(settings->id, QStringLiteral("general_dark"));
    EXPECT_LT(meanLightness(generalDark), 90) << "the open preferences repaint dark";
    const double fullAfter = meanLightness(screenshot(full->id, QStringLiteral("full_window_dark")));
    EXPECT_LT(fullAfter, fullBefore - 60) << "the full window behind repaints dark too";

    // Every section once more, dark (a fresh window starts at General again).
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitForLog("preferences closed"));
    openSettingsFromTray();
    settings = windowNamed(QStringLiteral("Settings"));
    ASSERT_TRUE(settings);
    for (const auto& [down, name] : sections) {
        selectSection(down, name);
        screenshot(settings->id, QString::fromLatin1(name) + QStringLiteral("_dark"));
    }
    printPerfFigures();
}

// (2) A transform hotkey recorded by pressing the chord transforms the
// selection in mousepad once the dialog is closed.
TEST_F(PreferencesEndToEnd, RecordedTransformHotkeyTransformsTheSelection) {
    startApp();
    openSettingsFromTray();
    selectSection(3, "hotkeys");
    // list, close, content, "Change hotkey", "Add transform hotkey".
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
          QStringLiteral("space")});
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return windowNamed(QStringLiteral("Add transform hotkey")).has_value(); }, 5s));
    const std::optional<Window> editor = windowNamed(QStringLiteral("Add transform hotkey"));
    QTest::qWait(300);
    type(QStringLiteral("UPPERCASE"));
    QTest::qWait(300);
    keys({QStringLiteral("Down"), QStringLiteral("Return")});
    QTest::qWait(200);
    keys({QStringLiteral("Tab")}); // the recorder
    QTest::qWait(200);
    keys({QStringLiteral("ctrl+alt+y")});
    QTest::qWait(300);
    screenshot(editor->id, QStringLiteral("transform_hotkey_editor_light"));
    // "Skip preview (YOLO)" on, then past Cancel to Save.
    keys({QStringLiteral("Tab"), QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("Tab"),
          QStringLiteral("space")});
    ASSERT_TRUE(waitForStored([](const json& p) { return p.contains("transform_hotkeys"); }))
        << storedPreferences().dump();
    const json assignments = json::parse(storedPreferences()["transform_hotkeys"].get<std::string>());
    ASSERT_EQ(assignments.size(), 1u);
    EXPECT_EQ(assignments[0]["transformId"], "case.upper");
    EXPECT_EQ(assignments[0]["hotKey"]["modifiers"], json::array({"alt", "control"}));
    EXPECT_EQ(assignments[0]["hotKey"]["key"]["usageCode"], 0x0007001c) << "the physical Y key";
    EXPECT_EQ(assignments[0]["skipPreview"], true);
    const std::optional<Window> settings = windowNamed(QStringLiteral("Settings"));
    ASSERT_TRUE(settings);
    screenshot(settings->id, QStringLiteral("hotkeys_with_assignment_light"));
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitForLog("preferences closed"));
    QTest::qWait(500); // the hotkeys come back once the dialog is gone

    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_session->foreignAppWindow()});
    keys({QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
    keys({QStringLiteral("ctrl+alt+y")});
    QTest::qWait(800); // capture, run, paste and the clipboard restore
    EXPECT_TRUE(X11Session::waitUntil([&] { return editorText() == QByteArray("HELLO WORLD"); }, 10s, 500ms))
        << m_log.toStdString();
}

// (3) A preset with a reference file: in the palette, in `tandry-text list`,
// its chip with the size, then " · not found" once the file is deleted.
TEST_F(PreferencesEndToEnd, PresetWithAReferenceFileIsListedEverywhere) {
    const QString glossary = m_profile.filePath(QStringLiteral("glossary.md"));
    writeFile(glossary, QByteArray(2048, 'g'));
    startApp();
    openSettingsFromTray();
    selectSection(2, "transforms");
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")});
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return windowNamed(QStringLiteral("New custom transform")).has_value(); }, 5s));
    QTest::qWait(300);
    type(QStringLiteral("Glossary check"));
    keys({QStringLiteral("Return")});
    type(QStringLiteral("Use the glossary."));
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}); // "Import from file…", "Link file…"
    ASSERT_TRUE(X11Session::waitUntil(
        [&] {
            return m_session
                       ->run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--name"), QStringLiteral("^Choose a file")})
                       .out.trimmed()
                       .size() > 0;
        },
        5s));
    QTest::qWait(400);
    type(glossary);
    keys({QStringLiteral("Return")});
    // The editor has the focus back once the file dialog is gone.
    std::optional<Window> editor;
    ASSERT_TRUE(X11Session::waitUntil(
        [&] {
            editor = windowNamed(QStringLiteral("New custom transform"));
            return editor.has_value() && !windowNamed(QStringLiteral("Choose a file"));
        },
        5s));
    QTest::qWait(800);
    screenshot(editor->id, QStringLiteral("preset_editor_light"));
    // "Add" sits in the bottom right corner of the editor.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(editor->rect.right() - 40),
         QString::number(editor->rect.bottom() - 30), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitForStored([](const json& p) {
        return p.contains("custom_presets") &&
               p["custom_presets"].get<std::string>().find("Glossary check") != std::string::npos;
    })) << storedPreferences().dump()
        << m_log.toStdString();
    const json presets = json::parse(storedPreferences()["custom_presets"].get<std::string>());
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0]["referenceFile"], glossary.toStdString());
    ASSERT_TRUE(waitForLog("reference file chip: 2 KB")) << m_log.toStdString();
    const std::optional<Window> settings = windowNamed(QStringLiteral("Settings"));
    ASSERT_TRUE(settings);
    screenshot(settings->id, QStringLiteral("transforms_with_preset_light"));

    // `tandry-text list` sees it.
    QProcess list;
    list.setProcessEnvironment(appEnvironment());
    list.start(QStringLiteral(TANDRY_CLI_PATH), {QStringLiteral("list")});
    ASSERT_TRUE(list.waitForFinished(10000));
    const QString listed = QString::fromUtf8(list.readAllStandardOutput());
    const QString id = QString::fromStdString(presets[0]["id"].get<std::string>());
    EXPECT_TRUE(listed.contains(id + QStringLiteral("\tCustom: Glossary check\t"))) << listed.toStdString();

    // The palette lists it: searching and Enter runs it.
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitForLog("preferences closed"));
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_session->foreignAppWindow()});
    keys({QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
    keys({QStringLiteral("ctrl+shift+comma")});
    ASSERT_TRUE(waitForLog("palette on screen")) << m_log.toStdString();
    QTest::qWait(300);
    type(QStringLiteral("glossary check"));
    keys({QStringLiteral("Return")});
    EXPECT_TRUE(waitForLog("run started: " + id.toUtf8())) << m_log.toStdString();
    keys({QStringLiteral("Escape")});
    QTest::qWait(300);
    keys({QStringLiteral("Escape")});
    QTest::qWait(300);

    // Deleted: the chip says so the next time the section is shown.
    ASSERT_TRUE(QFile::remove(glossary));
    openSettingsFromTray();
    selectSection(2, "transforms");
    ASSERT_TRUE(waitForLog("reference file chip: not found")) << m_log.toStdString();
    screenshot(windowNamed(QStringLiteral("Settings"))->id, QStringLiteral("transforms_preset_missing_light"));
    printPerfFigures();
}

// (4) A stored palette chord that the window manager holds (openbox grabs
// Ctrl+Alt+Left) is reported in the hotkey dialog; cancelling keeps it.
TEST_F(PreferencesEndToEnd, AChordAnotherProgramHoldsIsReportedInTheDialog) {
    m_prefs["global_hotkey"] =
        R"({"identifier":"e2e-held","key":{"usageCode":458832},"modifiers":["control","alt"],"scope":"system"})";
    startApp();
    openSettingsFromTray();
    selectSection(3, "hotkeys");
    // list, close, content, "Change hotkey".
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")});
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return windowNamed(QStringLiteral("Set global hotkey")).has_value(); }, 5s));
    ASSERT_TRUE(waitForLog("hotkey held by another program: Ctrl+Alt+Arrow Left")) << m_log.toStdString();
    screenshot(windowNamed(QStringLiteral("Set global hotkey"))->id, QStringLiteral("palette_hotkey_held_light"));
    keys({QStringLiteral("Escape")}); // stops recording
    QTest::qWait(200);
    keys({QStringLiteral("Escape")}); // closes the dialog
    ASSERT_TRUE(
        X11Session::waitUntil([&] { return !windowNamed(QStringLiteral("Set global hotkey")).has_value(); }, 5s));
    EXPECT_EQ(storedPreferences().value("global_hotkey", std::string()), m_prefs["global_hotkey"].get<std::string>());
}

} // namespace
