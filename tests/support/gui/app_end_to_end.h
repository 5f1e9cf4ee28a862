#pragma once

#include "support/local_http_server.h"
#include "support/x11_session.h"

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

// The tray application end to end on a private X11 desktop (Xvfb, openbox,
// trayer) with mousepad as the foreign editor: the real binary with its own
// profile and preferences, its log, keys and clicks with xdotool, the
// clipboard with xclip, the history table read back from its SQLite file, an
// AI provider played by a local streaming server, and screenshots saved to
// <build>/tests/screenshots/.
class AppEndToEnd : public ::testing::Test {
public:
    // What mousepad's document holds when a test starts.
    static constexpr const char* kDocumentText = "hello world";

protected:
    using json = nlohmann::ordered_json;

    struct WindowGeometry {
        QString id;
        QRect rect;
        bool viewable = false;
    };

    void SetUp() override;
    void TearDown() override;

    QString document() const { return m_profile.filePath(QStringLiteral("note.txt")); }
    QString preferencesPath() const {
        return m_profile.filePath(QStringLiteral("config/tandry-text/preferences.json"));
    }
    // The program's environment: the private desktop, this profile's folders, its log on.
    // Fixtures add what their program needs on top.
    virtual QProcessEnvironment appEnvironment() const;
    static void writeFile(const QString& path, const QByteArray& bytes);

    // The local server plays Ollama (model "local-model") for every tier.
    void useLocalModelServer();
    // One NDJSON line of Ollama's chat stream.
    static QByteArray ollamaLine(const QString& piece, bool done);

    // Writes the preferences and starts the program; waits until it has started.
    void startApp(const QStringList& arguments = {QStringLiteral("--autostart")});
    // Ends the program (as the tray's quit would leave things: nothing pending).
    void stopApp();

    QString run(const QString& program, const QStringList& args, const QByteArray& input = {});
    void keys(const QStringList& names);
    void type(const QString& text);
    bool waitForLog(const QByteArray& line, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                    int occurrences = 1);

    // The program's windows (tray icon included), by their window class.
    QList<WindowGeometry> ourWindows();
    // The program's main window when it is mapped and large enough to be it
    // (not the tray icon); empty otherwise.
    QString mainWindow(int minimumWidth = 300);
    std::optional<WindowGeometry> trayIcon();
    // Opens the tray menu with a right click and picks the entry with `key`.
    void pickTrayItem(const QString& key);
    // A left click at `point` relative to the top left of `window`.
    void clickAt(const QString& window, const QPoint& point);

    // Saves mousepad's document and reads it back.
    QByteArray editorText();
    QString clipboardText();
    void setClipboardText(const QByteArray& text);
    // Rows of the history table matching `where`; 0 before the file exists.
    int historyRows(const QString& where = QStringLiteral("1=1"));
    // A picture of `window` as <build>/tests/screenshots/<name>.png.
    void screenshot(const QString& window, const QString& name);

    QTemporaryDir m_profile;
    std::unique_ptr<X11Session> m_session;
    std::unique_ptr<QProcess> m_app;
    QByteArray m_log;
    LocalHttpServer m_server;
    json m_prefs;
};
