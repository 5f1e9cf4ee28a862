// The tray application started where there is no X display to run on: the
// real binary answers in plain words and ends with exit code 1, never in the
// toolkit's abort.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// The whole of standard error is compared with this text, so the closing newline counts and an
// extra line from the toolkit fails the case.
constexpr char kMessage[] = "Tandry Text needs a graphical session (X11 or Wayland); no display was found. "
                            "The command line works without one: tandry-text transform ID < input\n";

// A display name no X server on this machine answers to.
QString unusedDisplay() {
    // Either a socket or a lock file marks a number as taken, so both must be absent. With neither
    // present for 917 the answer is ":917"; if one exists, 918 is tried next, with no upper limit.
    for (int number = 917;; ++number) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
    }
}

} // namespace

TEST(DesktopNoDisplayTest, StartWithoutAnXDisplayEndsWithTheMessage) {
    struct Case {
        const char* name;
        QStringList arguments;
        QList<std::pair<QString, QString>> variables;
    };
    const Case cases[] = {
        {"no display at all", {}, {}},
        {"autostart at login", {QStringLiteral("--autostart")}, {}},
        {"display that does not answer", {}, {{QStringLiteral("DISPLAY"), unusedDisplay()}}},
        {"Wayland session without XWayland",
         {},
         {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-tandry-test")},
          {QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")}}},
        {"Wayland platform asked for, no XWayland",
         {},
         {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-tandry-test")},
          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The four variables are cleared before the case adds its own; otherwise the session
        // running the tests would lend its display or platform to the program.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        for (const auto& [name, value] : c.variables)
            env.insert(name, value);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TANDRY_CLI_PATH), c.arguments);
        // A program that did find a display would keep running, so the wait is bounded at 20
        // seconds. The ASSERT ends the test there, and the remaining cases are not tried.
        ASSERT_TRUE(app.waitForFinished(20000)) << "still running";
        // An abort shows up here as CrashExit; the exit code means something only after a normal
        // exit.
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_EQ(app.exitCode(), 1);
        EXPECT_EQ(app.readAllStandardError().toStdString(), kMessage);
        EXPECT_TRUE(app.readAllStandardOutput().isEmpty());
    }
}
