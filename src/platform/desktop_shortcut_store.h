#pragma once

#include "core/models/hotkey_chord.h"
#include "core/utils/result.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

// One entry in the desktop's own keyboard shortcut settings: what the
// settings list shows, the command line the desktop runs and the key
// combination in the desktop's own notation.
struct DesktopShortcut {
    QString name;
    QString command;
    QString binding;

    bool operator==(const DesktopShortcut&) const = default;
};

// The desktop's own list of custom keyboard shortcuts, where the user can have
// the desktop run our palette command when the program cannot register its
// hotkey itself (GNOME on Wayland without the GlobalShortcuts portal). The
// store touches only the one entry that is ours; the user's other entries stay
// as they are.
//
// The calls run helper programs and never block; a caller that may be gone by
// the time one finishes checks a QPointer after each await.
class DesktopShortcutStore {
public:
    virtual ~DesktopShortcutStore() = default;

    // Whether this desktop keeps custom shortcuts the store can write.
    virtual QCoro::Task<bool> available() = 0;
    // Our entry as the desktop holds it now, none when it is not in the list.
    virtual QCoro::Task<Result<std::optional<DesktopShortcut>>> findOurs() = 0;
    // Writes our entry (adding it to the list once, or updating it in place).
    virtual QCoro::Task<Result<std::monostate>> add(DesktopShortcut shortcut) = 0;
    // Takes our entry out of the list and clears it; nothing to do when absent.
    virtual QCoro::Task<Result<std::monostate>> remove() = 0;

    // The chord in the desktop's notation, or why the desktop cannot bind it.
    virtual Result<QString> bindingFor(const HotkeyChord& chord) const = 0;

    // The store of the running desktop; one whose available() is false where
    // there is none.
    static std::unique_ptr<DesktopShortcutStore> forPlatform();
};

// Where no desktop shortcut store exists: never available, every write fails.
class NoDesktopShortcutStore final : public DesktopShortcutStore {
public:
    QCoro::Task<bool> available() override;
    QCoro::Task<Result<std::optional<DesktopShortcut>>> findOurs() override;
    QCoro::Task<Result<std::monostate>> add(DesktopShortcut shortcut) override;
    QCoro::Task<Result<std::monostate>> remove() override;
    Result<QString> bindingFor(const HotkeyChord& chord) const override;
};

// The command line a desktop shortcut runs to open the palette. When the
// running program is the "tandry-text" PATH finds, the bare name: it keeps
// working after an upgrade moves the real file, and it is what the user sees
// in the README. Any other copy (a build folder, an unpacked archive) is named
// by its absolute path, quoted for the desktop's shell-like parsing when it
// holds anything but plain path characters.
QString paletteCommandLine(const QString& runningExecutable, const QString& executableOnPath);
// The command line for this process.
QString paletteCommandLineOfThisProcess();
