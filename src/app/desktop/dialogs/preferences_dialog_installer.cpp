/*
 * Installs a coroutine that shows the preferences window and logs its opening, its section changes
 * and its closing. Each call lists the sections from preferencesPages() and hands the dialog a
 * callback, which finds a page by its key and makes it. The coroutine is suspended until the
 * dialog's task is done.
 */
#include "app/desktop/dialogs/desktop_dialogs.h"
#include "app/desktop/dialogs/preferences_pages.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

namespace {

// Off unless asked for (QT_LOGGING_RULES="tandry.perf.debug=true").
Q_LOGGING_CATEGORY(lcPreferencesPerf, "tandry.perf", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPreferences, "tandry.preferences", QtInfoMsg)

QWidget* makePage(const DesktopDialogsContext& context, const QString& section, QWidget* parent) {
    // The first page with the key wins; an unknown key gives null.
    for (const PreferencesPage& page : preferencesPages()) {
        if (page.section.key == section)
            return page.make(context, parent);
    }
    return nullptr;
}

} // namespace

void installPreferencesDialog(AppActions::Dialogs& dialogs, const DesktopDialogsContext& context) {
    // The context handed in is a temporary; the dialog keeps its own copy
    // (references to what the application owns, and small functions).
    dialogs.preferences = [context](QWidget* parent, QString section) -> QCoro::Task<void> {
        QElapsedTimer sinceRequest;
        sinceRequest.start();
        // A lambda's captures live in the closure, not in the coroutine's frame, so this copy
        // keeps the context valid across the co_await.
        const DesktopDialogsContext pagesContext = context;
        QList<PreferencesSection> sections;
        for (const PreferencesPage& page : preferencesPages())
            sections.append(page.section);
        // An empty section is logged as the first page's key, so the page list must not be empty.
        qCInfo(lcPreferences).noquote() << "preferences opening:"
                                        << (section.isEmpty() ? sections.first().key : section);
        QCoro::Task<void> showing = showPreferencesDialog(
            parent, sections, section,
            [pagesContext](const QString& key, QWidget* pageParent) { return makePage(pagesContext, key, pageParent); },
            [sinceRequest](PreferencesDialog* dialog) {
                // Logged by hand, as sectionShown is connected only below.
                qCInfo(lcPreferences).noquote() << "preferences section:" << dialog->category();
                // The timer is copied with its start time, and the connection ends with the
                // dialog. 12,345,678 ns is printed as 12.3 ms.
                QObject::connect(dialog, &PreferencesDialog::firstPainted, dialog, [sinceRequest] {
                    qCDebug(lcPreferencesPerf).noquote()
                        << QStringLiteral("preferences painted %1 ms after the request")
                               .arg(double(sinceRequest.nsecsElapsed()) / 1e6, 0, 'f', 1);
                });
                QObject::connect(dialog, &PreferencesDialog::sectionShown, dialog, [](const QString& key) {
                    qCInfo(lcPreferences).noquote() << "preferences section:" << key;
                });
            });
        co_await std::move(showing);
        qCInfo(lcPreferences).noquote() << "preferences closed";
    };
}
