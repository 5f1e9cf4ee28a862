// The tray application in a Wayland session with XWayland beside it, played
// by a private Xvfb desktop with a tray host and a Wayland socket name that
// nothing answers to: the real binary runs on X11, and says once that native
// Wayland applications are out of its reach.

#include "support/x11_session.h"

#include "app/desktop/tandry_text_app.h"
#include "desktop/xwayland_notice.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

const QString kNotice = QStringLiteral("native Wayland applications are not reached yet");
const QString kStarted = QStringLiteral("started in");

class DesktopSessionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const QStringList missing = X11Session::missingTools(sessionOptions());
        if (!missing.isEmpty())
            GTEST_SKIP() << "missing tools: " << missing.join(u' ').toStdString();
        m_session = std::make_unique<X11Session>(sessionOptions());
        ASSERT_TRUE(m_session->isRunning()) << m_session->error().toStdString();
        // A profile past onboarding and the launch-at-login question, without update checks.
        const json prefs = {{"has_completed_onboarding", true},
                            {"launch_at_login_prompt_dismissed", true},
                            {"auto_update_check_enabled", false}};
        QDir().mkpath(QFileInfo(preferencesPath()).absolutePath());
        QFile file(preferencesPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(prefs.dump()));
    }

    void TearDown() override {
        stopApp();
        m_session.reset();
    }

    static X11Session::Options sessionOptions() {
        X11Session::Options options;
        options.windowManager = true;
        options.trayHost = true;
        return options;
    }

    QString preferencesPath() const {
        return m_session->homePath() + QStringLiteral("/.config/tandry-text/preferences.json");
    }

    json preferences() const {
        QFile file(preferencesPath());
        if (!file.open(QIODevice::ReadOnly))
            return json::object();
        const json parsed = json::parse(file.readAll().toStdString(), nullptr, false);
        return parsed.is_object() ? parsed : json::object();
    }

    // Starts the program as a Wayland session would: WAYLAND_DISPLAY and
    // XDG_SESSION_TYPE say Wayland, DISPLAY names XWayland (here Xvfb).
    // `platform` is the user's QT_QPA_PLATFORM (empty: not set).
    void startInWaylandSession(const QString& platform) {
        QProcessEnvironment env = m_session->environment();
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-tandry-test"));
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tandry.*=true"));
        m_output.clear();
        m_app = std::make_unique<QProcess>();
        m_app->setProcessEnvironment(env);
        m_app->setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(m_app.get(), &QProcess::readyRead,
                         [this] { m_output += QString::fromUtf8(m_app->readAll()); });
        m_app->start(QStringLiteral(TANDRY_CLI_PATH), {QStringLiteral("--autostart")});
        ASSERT_TRUE(m_app->waitForStarted(10000));
        ASSERT_TRUE(X11Session::waitUntil([&] { return m_output.contains(kStarted); }, 20s))
            << "did not start; output: " << m_output.toStdString();
        ASSERT_TRUE(X11Session::waitUntil([&] { return trayIcon().has_value(); }, 15s))
            << "no tray icon on the X display; output: " << m_output.toStdString();
    }

    void stopApp() {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->kill();
            m_app->waitForFinished(5000);
        }
        m_app.reset();
    }

    // Every mapped window of ours on the X display.
    QList<QRect> ourViewableWindows() {
        QList<QRect> windows;
        const X11Session::Output found =
            m_session->run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                       QStringLiteral("--class"), QStringLiteral("^tandry-text$")});
        for (const QString& id : QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts)) {
            const QString info =
                QString::fromUtf8(m_session->run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).out);
            if (!info.contains(QStringLiteral("IsViewable")))
                continue;
            auto number = [&](const char* label) {
                return QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"))
                    .match(info)
                    .captured(1)
                    .toInt();
            };
            windows.append(QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                                 number("Height")));
        }
        return windows;
    }

    std::optional<QRect> trayIcon() {
        for (const QRect& window : ourViewableWindows())
            if (window.width() > 4 && window.width() < 64 && window.height() < 64)
                return window;
        return std::nullopt;
    }

    // Started with --autostart, the program shows no window of its own: any
    // larger window of ours is the tray's notification balloon.
    bool notificationShown() {
        for (const QRect& window : ourViewableWindows())
            if (window.width() >= 64)
                return true;
        return false;
    }

    std::unique_ptr<X11Session> m_session;
    std::unique_ptr<QProcess> m_app;
    QString m_output;
};

TEST_F(DesktopSessionEndToEnd, RunsOnXWaylandAndGivesTheNoticeOnce) {
    startInWaylandSession(QString());
    EXPECT_EQ(m_output.count(kNotice), 1) << m_output.toStdString();
    EXPECT_TRUE(X11Session::waitUntil([&] { return notificationShown(); }, 10s))
        << "no notification beside the tray icon; output: " << m_output.toStdString();
    ASSERT_TRUE(X11Session::waitUntil([&] { return preferences().value("xwayland_notice_shown", false); }, 10s))
        << preferences().dump();
    stopApp();

    // The next start in the session, this time with the user asking for the
    // Wayland platform: still X11, and no second notice.
    startInWaylandSession(QStringLiteral("wayland"));
    EXPECT_TRUE(m_output.contains(QStringLiteral("QT_QPA_PLATFORM=wayland set aside"))) << m_output.toStdString();
    EXPECT_EQ(m_output.count(kNotice), 0) << m_output.toStdString();
    QTest::qWait(XWaylandNotice::kTrayDelayMs + 1500);
    EXPECT_FALSE(notificationShown());
    EXPECT_EQ(m_output.count(kNotice), 0) << m_output.toStdString();
    EXPECT_EQ(m_app->state(), QProcess::Running);
    EXPECT_TRUE(preferences().value("xwayland_notice_shown", false));
}

} // namespace
