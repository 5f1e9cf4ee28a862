#pragma once

#include "desktop/app_command.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class QAction;

// Every application-wide command as one QAction (translated text, the
// desktop's icon for it, a shortcut where the editor window offers one). The
// tray menu and the editor's app bar show these same actions, so a label, an
// icon or whether an entry exists is decided here once; triggering an action
// anywhere emits `commandTriggered`.
//
// Two actions carry state: "Launch at Login" is checkable, and its mark shows
// only the state reported through setLaunchAtLoginChecked (a click asks for
// the other state and leaves the mark alone); the update entry exists only in
// builds that update themselves and is visible only while an update is known.
class AppActionCollection final : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Builds that update themselves offer the update entries.
        bool updatesEnabled = false;
        bool launchAtLoginSupported = false;
        bool launchAtLoginChecked = false;
    };

    explicit AppActionCollection(Options options, QObject* parent = nullptr);
    ~AppActionCollection() override;

    // The action of a command; null for the update commands in builds that
    // do not update themselves. Each action's object name is its stable key
    // ("open", "settings", "check_updates", "docs", "welcome", "about",
    // "update_available", "quit").
    QAction* action(AppCommand command) const;
    // The checkable launch-at-login entry; null where it is not supported.
    QAction* launchAtLogin() const { return m_launchAtLogin; }
    // The action with this key, or null.
    QAction* find(const QString& key) const;

    bool updatesEnabled() const { return m_options.updatesEnabled; }
    const std::optional<QString>& availableUpdate() const { return m_availableUpdate; }

    // Shows the update entry ("Update available (1.4.0)…") or hides it;
    // ignored in builds without updates.
    void setAvailableUpdate(const std::optional<QString>& version);
    void setLaunchAtLoginChecked(bool checked);

Q_SIGNALS:
    void commandTriggered(AppCommand command);
    // The user asked for this launch-at-login state.
    void launchAtLoginToggled(bool wanted);
    // The available update changed (its entry's text and visibility).
    void availableUpdateChanged();

private:
    QAction* _add(AppCommand command, const char* key, const QString& text, const char* themeIcon);

    Options m_options;
    std::optional<QString> m_availableUpdate;
    QList<std::pair<AppCommand, QAction*>> m_actions;
    QAction* m_launchAtLogin = nullptr;
};
