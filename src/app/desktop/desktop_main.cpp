#include "app/desktop/desktop_main.h"

#include "ai/pricing/pricing_catalog_source.h"
#include "app/desktop/single_instance.h"
#include "app/desktop/tandry_text_app.h"
#include "state/app_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "tandry.startup")

} // namespace

int runDesktopApp(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tandry-text"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tandry Text"));
    QApplication::setApplicationVersion(QStringLiteral(TANDRY_VERSION));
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

    TandryTextApp controller(state, QApplication::arguments(), TandryTextApp::Platform::forRunningSystem());
    QObject::connect(&instance, &SingleInstance::showRequested, &controller, &TandryTextApp::showFullWindow);
    QObject::connect(&controller, &TandryTextApp::quitRequested, &app, [&controller] {
        controller.dispose();
        QApplication::exit(0);
    });
    state.pricingSource().warmUp();
    controller.start();
    qCInfo(lcStartup).noquote() << QStringLiteral("started in %1 ms").arg(sinceStart.elapsed());
    return QApplication::exec();
}
