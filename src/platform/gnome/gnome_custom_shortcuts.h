#pragma once

#include "platform/desktop_shortcut_store.h"

#include <QString>
#include <QStringList>

// GNOME's custom keyboard shortcuts, read and written with the "gsettings"
// program. The list key "custom-keybindings" of
// org.gnome.settings-daemon.plugins.media-keys holds one settings path per
// entry; each path carries "name", "command" and "binding" in the relocatable
// schema org.gnome.settings-daemon.plugins.media-keys.custom-keybinding. Ours
// lives at a path of its own (kOurPath), so it is found and removed without
// touching the entries the user made.
//
// gsettings runs as a child process with its arguments as a list, never
// through a shell, and is awaited without blocking the event loop. It uses
// whatever settings backend the environment selects (GSETTINGS_BACKEND).
class GnomeCustomShortcuts final : public DesktopShortcutStore {
public:
    static constexpr const char* kSchema = "org.gnome.settings-daemon.plugins.media-keys";
    static constexpr const char* kEntrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
    static constexpr const char* kListKey = "custom-keybindings";
    static constexpr const char* kOurPath =
        "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/tandry-text-palette/";

    // `program` is the gsettings to run (a name PATH finds, or a path).
    explicit GnomeCustomShortcuts(QString program = QStringLiteral("gsettings"));

    // True when the media-keys schema is installed and has the list key.
    QCoro::Task<bool> available() override;
    QCoro::Task<Result<std::optional<DesktopShortcut>>> findOurs() override;
    // Writes our three keys first and then appends our path to the list when
    // it is not there yet, keeping every other path as it was.
    QCoro::Task<Result<std::monostate>> add(DesktopShortcut shortcut) override;
    // Drops our path from the list (the others stay in order), then resets our keys.
    QCoro::Task<Result<std::monostate>> remove() override;
    Result<QString> bindingFor(const HotkeyChord& chord) const override;

private:
    QString m_program;
};
