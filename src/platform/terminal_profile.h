#pragma once

#include <QString>
#include <optional>

// The WM_CLASS of a window: the instance name (usually the program's file
// name, or what -name said) and the class name (usually the capitalised
// program name). Either may be empty.
struct WindowClass {
    QString instanceName;
    QString className;

    bool operator==(const WindowClass&) const = default;
};

// The key combinations terminal emulators take for copy and paste. Ctrl+C and
// Ctrl+V cannot be used there: the terminal passes them to the program in the
// foreground, where Ctrl+C is the interrupt (SIGINT) and Ctrl+V "insert the
// next character literally".
enum class TerminalShortcut {
    ctrlShiftC,
    ctrlShiftV,
    shiftInsert,
};

// How text gets out of a terminal and back into it without Ctrl+C or Ctrl+V.
struct TerminalProfile {
    // For logs: the terminal's usual name ("xterm", "lxterminal"), or the
    // window's class name when the terminal was only recognised by its name.
    QString name;
    // Copies the terminal's selection to the clipboard; none when the terminal
    // has no such key by default (the xterm family copies by selecting).
    std::optional<TerminalShortcut> copyShortcut;
    // Pastes into the terminal; none when no key is known to be safe to send.
    std::optional<TerminalShortcut> pasteShortcut;
    // The paste key inserts the PRIMARY selection, not the clipboard
    // (Shift+Insert in the xterm family).
    bool pasteReadsPrimary = false;

    bool operator==(const TerminalProfile&) const = default;
};

// The terminal emulator a window belongs to, by its WM_CLASS; none for every
// other program. The instance and the class name are each compared, ignoring
// case, with the names of the known terminals (xterm, URxvt, gnome-terminal,
// konsole, xfce4-terminal, lxterminal, Alacritty, kitty, st, ...). A name that
// is not known but says "terminal", or ends in "term", still counts as a
// terminal, one with no key we would dare to send.
std::optional<TerminalProfile> terminalProfileFor(const WindowClass& windowClass);
