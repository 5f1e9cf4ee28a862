/*
 * Turns the store's write signals into notices, with one flag as the only state: the first failure
 * raises it, further failures are then ignored, and a successful write lowers it.
 */
#include "desktop/preferences_save_notice.h"

#include "core/preferences/preference_store.h"

PreferencesSaveNotice::PreferencesSaveNotice(PreferenceStore& store, ShowNotice show, QObject* parent)
    : QObject(parent), m_show(std::move(show)) {
    connect(&store, &PreferenceStore::writeFailed, this, [this](const QString& reason) {
        if (m_shown)
            return;
        // Raised before the callback runs, so a failure signalled while the notice is still being
        // shown cannot open a second one.
        m_shown = true;
        if (m_show)
            m_show(title(), text(reason));
    });
    connect(&store, &PreferenceStore::written, this, [this] { m_shown = false; });
}

QString PreferencesSaveNotice::title() {
    return tr("Settings not saved");
}

QString PreferencesSaveNotice::text(const QString& reason) {
    return tr("Your changes could not be saved (%1). They stay in effect until Tandry Text quits; the settings file "
              "keeps its earlier content.")
        .arg(reason);
}
