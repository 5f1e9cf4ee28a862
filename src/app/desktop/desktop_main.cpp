#include "app/desktop/desktop_main.h"

#include "ai/pricing/pricing_catalog_source.h"
#include "app/desktop/single_instance.h"
#include "app/desktop/tandry_text_app.h"
#include "platform/desktop_session.h"
#include "platform/display_probe.h"
#include "platform/termination_signals.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <cstdio>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "tandry.startup")

// The program's arguments for the toolkit, with the platform it has to run
// on added where the plan says so. A command-line choice binds only this
// process, where QT_QPA_PLATFORM would pass on to every program started from
// here (a browser opened from the tray, for one). The toolkit reads and
// removes it, so the application never sees it among its arguments.
class ToolkitArguments {
public:
    ToolkitArguments(int argc, char** argv, const std::optional<QString>& platformPlugin) {
        for (int i = 0; i < argc; ++i)
            m_pointers.push_back(argv[i]);
        if (platformPlugin) {
            m_platform = platformPlugin->toLocal8Bit();
            m_pointers.push_back(m_platformFlag.data());
            m_pointers.push_back(m_platform.data());
        }
        m_count = int(m_pointers.size());
        m_pointers.push_back(nullptr);
    }
    ToolkitArguments(const ToolkitArguments&) = delete;
    ToolkitArguments& operator=(const ToolkitArguments&) = delete;

    // The toolkit keeps both and may shorten the list, so they live as long as this object.
    int& count() { return m_count; }
    char** values() { return m_pointers.data(); }

private:
    QByteArray m_platformFlag = QByteArrayLiteral("-platform");
    QByteArray m_platform;
    std::vector<char*> m_pointers;
    int m_count = 0;
};

} // namespace

int runDesktopApp(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The toolkit aborts when it cannot reach a display; ask first and answer
    // the user in plain words.
    const DesktopSessionPlan session =
        planDesktopSession(DesktopSessionEnvironment::fromProcess(*DisplayProbe::forPlatform()));
    if (session.start == DesktopSessionPlan::Start::noDisplay) {
        std::fprintf(stderr, "%s\n", kNoX11DisplayMessage);
        return 1;
    }
    if (!session.overriddenPlatformPlugin.isEmpty())
        qCWarning(lcStartup).noquote() << QStringLiteral("QT_QPA_PLATFORM=%1 set aside: the tray application runs on "
                                                         "%2, which its hotkeys and text capture need")
                                              .arg(session.overriddenPlatformPlugin, *session.platformPlugin);

    ToolkitArguments toolkitArguments(argc, argv, session.platformPlugin);
    QApplication app(toolkitArguments.count(), toolkitArguments.values());
    QApplication::setApplicationName(QStringLiteral("tandry-text"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tandry Text"));
    QApplication::setApplicationVersion(QStringLiteral(TANDRY_VERSION));
    // The installed desktop entry's id, which desktops use to match the
    // windows to the menu entry and its icon (the window class is the
    // application name, as StartupWMClass in that entry says).
    QGuiApplication::setDesktopFileName(QStringLiteral("app.tandrytext.TandryText"));
    // The window only hides; the tray's quit item ends the process.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (instance.notifyRunningInstance()) {
        qCInfo(lcStartup) << "already running; asked that instance to show its window";
        return 0;
    }
    instance.listen();

    AppState state;
    // The shipped price table is in place before the first window; the
    // download refresh runs in the background.
    state.pricingCatalog();

    DesktopPlatform platform = DesktopPlatform::forRunningSystem(
        session.waylandSession,
        {[&state] { return state.appSettings().value().portalRestoreToken.value_or(QString()); },
         [&state](const QString& token) { state.appSettings().setPortalRestoreToken(token); }});
    TandryTextApp controller(state, QApplication::arguments(), std::move(platform));
    controller.followInstance(instance);
    QObject::connect(&controller, &TandryTextApp::quitRequested, &app, [&controller] {
        controller.dispose();
        QApplication::exit(0);
    });
    // The session ending (SIGTERM) quits as the tray's Quit item does.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, [&controller](int signalNumber) {
        qCInfo(lcStartup) << "signal" << signalNumber << "received; quitting";
        controller.dispose();
        QApplication::exit(0);
    });
    state.pricingSource().warmUp();
    controller.start();
    qCInfo(lcStartup).noquote() << QStringLiteral("started in %1 ms").arg(sinceStart.elapsed());
    return QApplication::exec();
}
