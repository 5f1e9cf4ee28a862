#pragma once

#include <QObject>
#include <QString>
#include <functional>

class PreferenceStore;

// Tells the user when their settings could not be saved (a full disk, a
// folder that cannot be written): every save follows something the user did,
// so the failure is theirs to know about, not only the log's. One notice per
// run of failures; a save that succeeds again ends the run.
class PreferencesSaveNotice final : public QObject {
    Q_OBJECT
public:
    using ShowNotice = std::function<void(const QString& title, const QString& text)>;

    PreferencesSaveNotice(PreferenceStore& store, ShowNotice show, QObject* parent = nullptr);

    static QString title();
    static QString text(const QString& reason);

private:
    ShowNotice m_show;
    bool m_shown = false;
};
