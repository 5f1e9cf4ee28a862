// The program as a screen reader sees it: the real binary on a private X11
// desktop with the accessibility bus (at-spi-bus-launcher on the session's
// D-Bus), read and driven through AT-SPI by tests/app/desktop/atspi_probe.py,
// which walks the tree by role and name like an assistive technology does.

#include "support/gui/app_end_to_end.h"

#include "ai/ai_provider.h"
#include "ai/model_config.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Where Debian and others install the accessibility bus launcher.
QString busLauncher() {
    for (const char* path : {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher",
                             "/usr/lib/at-spi2/at-spi-bus-launcher"}) {
        if (QFileInfo(QString::fromLatin1(path)).isExecutable())
            return QString::fromLatin1(path);
    }
    return {};
}

// The system's Python, which is where the distribution's AT-SPI bindings live
// (a Python of one's own, such as pyenv's, usually lacks them).
QString systemPython() {
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

class AccessibilityEndToEnd : public AppEndToEnd {
protected:
    void SetUp() override {
        AppEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_launcher = busLauncher();
        if (m_launcher.isEmpty())
            GTEST_SKIP() << "at-spi-bus-launcher not installed (package at-spi2-core)";
        m_python = systemPython();
        const X11Session::Output bindings = m_session->run(
            m_python, {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Atspi', '2.0'); "
                                                            "from gi.repository import Atspi")});
        if (m_python.isEmpty() || !bindings.ok())
            GTEST_SKIP() << "no Python with the AT-SPI bindings (packages python3-gi, gir1.2-atspi-2.0): "
                         << bindings.err.toStdString();
        // The accessibility bus, stopped with the session. It must own its name
        // before anyone asks for it, or the session bus would start a second
        // launcher of its own.
        ASSERT_TRUE(m_session->start(m_launcher, {QStringLiteral("--launch-immediately")}));
        ASSERT_TRUE(X11Session::waitUntil([&] { return busNameOwned(QStringLiteral("org.a11y.Bus")); }, 10s, 100ms))
            << "the accessibility bus launcher did not take org.a11y.Bus";
    }

    QProcessEnvironment appEnvironment() const override {
        QProcessEnvironment env = AppEndToEnd::appEnvironment();
        // Qt's AT-SPI bridge otherwise waits for a screen reader to announce itself.
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        return env;
    }

    bool busNameOwned(const QString& name) {
        const X11Session::Output reply =
            m_session->run(QStringLiteral("dbus-send"),
                           {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                            QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                            QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:") + name},
                           {}, 5s);
        return reply.ok() && reply.out.contains("boolean true");
    }

    struct Probe {
        int exitCode = -1;
        QStringList lines;
        QString all;
    };

    // Runs the probe against our program: `show PATH` or `do PATH ACTION`.
    Probe probe(const QStringList& command, std::chrono::seconds timeout = 10s) {
        const QStringList arguments = QStringList{QStringLiteral(TANDRY_SOURCE_DIR "/tests/app/desktop/atspi_probe.py"),
                                                  QStringLiteral("--pid"), QString::number(m_app->processId()),
                                                  QStringLiteral("--timeout"), QString::number(timeout.count())} +
                                      command;
        const X11Session::Output output = m_session->run(m_python, arguments, {}, timeout + 30s);
        Probe result;
        result.exitCode = output.finished ? output.exitCode : -1;
        result.all = QString::fromUtf8(output.out + output.err);
        result.lines = QString::fromUtf8(output.out).split(u'\n', Qt::SkipEmptyParts);
        return result;
    }

    // The lines of a probe's answer that start with `kind` and a tab, without it.
    static QStringList linesOf(const Probe& answer, const QString& kind) {
        QStringList found;
        for (const QString& line : answer.lines)
            if (line.startsWith(kind + u'\t'))
                found << line.mid(kind.size() + 1);
        return found;
    }

    // Those lines as one text, which reads well in a failure message.
    static std::string joinedLinesOf(const Probe& answer, const QString& kind) {
        return linesOf(answer, kind).join(u'\n').toStdString();
    }

    // Opens "Settings…" from the tray and waits until AT-SPI shows its window.
    void openSettings() {
        ASSERT_TRUE(X11Session::waitUntil([&] { return trayIcon().has_value(); }, 15s)) << m_log.toStdString();
        pickTrayItem(QStringLiteral("settings"));
        ASSERT_TRUE(waitForLog("preferences section: general")) << m_log.toStdString();
        const Probe header = probe({QStringLiteral("show"), QStringLiteral("dialog[name=Settings]/label")});
        ASSERT_EQ(header.exitCode, 0) << header.all.toStdString();
        // The window's one label of its own is the header, naming the section shown.
        ASSERT_EQ(joinedLinesOf(header, QStringLiteral("match")), "label\tGeneral\t") << header.all.toStdString();
    }

    // Chooses a section the way a screen reader does: the row's "Toggle" action.
    void toggleSection(const QString& title) {
        const Probe toggled =
            probe({QStringLiteral("do"),
                   QStringLiteral("dialog[name=Settings]//list[name=Sections]/list item[name=%1]").arg(title),
                   QStringLiteral("Toggle")});
        ASSERT_EQ(toggled.exitCode, 0) << toggled.all.toStdString();
        ASSERT_EQ(joinedLinesOf(toggled, QStringLiteral("did")), "Toggle") << toggled.all.toStdString();
    }

    QString m_launcher;
    QString m_python;
};

// A section row chosen through its accessible action shows that section: the
// header, which screen readers read by its name, says which one.
TEST_F(AccessibilityEndToEnd, ToggleActionOnASectionRowShowsThatSection) {
    startApp();
    openSettings();
    toggleSection(QStringLiteral("Hotkeys"));
    EXPECT_TRUE(waitForLog("preferences section: hotkeys", 5s)) << m_log.toStdString();
    const Probe shown = probe({QStringLiteral("show"), QStringLiteral("dialog[name=Settings]/label[name=Hotkeys]")});
    ASSERT_EQ(shown.exitCode, 0) << shown.all.toStdString();
    const Probe header = probe({QStringLiteral("show"), QStringLiteral("dialog[name=Settings]/label")});
    EXPECT_EQ(joinedLinesOf(header, QStringLiteral("match")), "label\tHotkeys\t") << header.all.toStdString();
}

// The result of "Test connection" is read out by name, and its description
// says what it is.
TEST_F(AccessibilityEndToEnd, ConnectionTestResultIsTheResultLabelsName) {
    // LM Studio on a port where nothing listens.
    ProviderConfig lmStudio({{ModelTier::light, QStringLiteral("local-model")},
                             {ModelTier::standard, QStringLiteral("local-model")},
                             {ModelTier::advanced, QStringLiteral("local-model")}});
    lmStudio = lmStudio.withBaseUrlValue(QStringLiteral("http://127.0.0.1:%1/v1").arg(LocalHttpServer::unusedPort()));
    m_prefs["ai_model_config"] = ModelConfig(AiProvider::lmstudio, {{AiProvider::lmstudio, lmStudio}}).toJson().dump();
    startApp();
    openSettings();
    toggleSection(QStringLiteral("AI Models"));
    ASSERT_TRUE(waitForLog("preferences section: ai", 5s)) << m_log.toStdString();

    const Probe pressed =
        probe({QStringLiteral("do"), QStringLiteral("dialog[name=Settings]//push button[name=Test connection]"),
               QStringLiteral("Press")});
    ASSERT_EQ(pressed.exitCode, 0) << pressed.all.toStdString();

    // The label is there all along, hidden and named for what it is, until a
    // result comes.
    const QString reported =
        QStringLiteral("Couldn't reach LM Studio. Make sure it's running and the server URL is correct.");
    const QString path = QStringLiteral("dialog[name=Settings]//label[description=Connection test result]");
    Probe result;
    X11Session::waitUntil(
        [&] {
            result = probe({QStringLiteral("show"), path}, 5s);
            const QStringList matches = linesOf(result, QStringLiteral("match"));
            return matches.size() == 1 &&
                   !matches.first().startsWith(QStringLiteral("label\tConnection test result\t"));
        },
        20s, 200ms);
    EXPECT_EQ(joinedLinesOf(result, QStringLiteral("match")),
              "label\t" + reported.toStdString() + "\tConnection test result")
        << result.all.toStdString();
}

} // namespace
