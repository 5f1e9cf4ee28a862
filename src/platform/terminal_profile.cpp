#include "platform/terminal_profile.h"

#include <array>

namespace {

enum class Keys {
    // Selecting copies (to PRIMARY); Shift+Insert pastes PRIMARY.
    xtermFamily,
    // Ctrl+Shift+C and Ctrl+Shift+V on the clipboard: the VTE, Qt and GPU
    // terminals, st, and the Electron ones.
    ctrlShift,
    // No keyboard copy or paste at all.
    none,
};

struct KnownTerminal {
    const char* name; // lower case
    const char* displayName;
    Keys keys;
};

// Both WM_CLASS names of each terminal are listed where they differ in more
// than case (gnome-terminal's instance is its server's name, wezterm's class
// is its application id), and the application ids Wayland reports instead.
constexpr std::array kKnownTerminals = {
    KnownTerminal{"xterm", "xterm", Keys::xtermFamily},
    KnownTerminal{"uxterm", "UXTerm", Keys::xtermFamily},
    KnownTerminal{"urxvt", "URxvt", Keys::xtermFamily},
    KnownTerminal{"rxvt", "rxvt", Keys::xtermFamily},
    KnownTerminal{"rxvt-unicode", "URxvt", Keys::xtermFamily},
    KnownTerminal{"aterm", "aterm", Keys::xtermFamily},
    KnownTerminal{"mrxvt", "mrxvt", Keys::xtermFamily},
    KnownTerminal{"eterm", "Eterm", Keys::xtermFamily},

    KnownTerminal{"gnome-terminal", "gnome-terminal", Keys::ctrlShift},
    KnownTerminal{"gnome-terminal-server", "gnome-terminal", Keys::ctrlShift},
    KnownTerminal{"org.gnome.terminal", "gnome-terminal", Keys::ctrlShift},
    KnownTerminal{"konsole", "konsole", Keys::ctrlShift},
    KnownTerminal{"org.kde.konsole", "konsole", Keys::ctrlShift},
    KnownTerminal{"xfce4-terminal", "xfce4-terminal", Keys::ctrlShift},
    KnownTerminal{"lxterminal", "lxterminal", Keys::ctrlShift},
    KnownTerminal{"terminator", "terminator", Keys::ctrlShift},
    KnownTerminal{"tilix", "tilix", Keys::ctrlShift},
    KnownTerminal{"com.gexperts.tilix", "tilix", Keys::ctrlShift},
    KnownTerminal{"alacritty", "Alacritty", Keys::ctrlShift},
    KnownTerminal{"kitty", "kitty", Keys::ctrlShift},
    KnownTerminal{"wezterm", "wezterm", Keys::ctrlShift},
    KnownTerminal{"org.wezfurlong.wezterm", "wezterm", Keys::ctrlShift},
    KnownTerminal{"foot", "foot", Keys::ctrlShift},
    KnownTerminal{"footclient", "foot", Keys::ctrlShift},
    KnownTerminal{"st", "st", Keys::ctrlShift},
    KnownTerminal{"st-256color", "st", Keys::ctrlShift},
    KnownTerminal{"qterminal", "qterminal", Keys::ctrlShift},
    KnownTerminal{"mate-terminal", "mate-terminal", Keys::ctrlShift},
    KnownTerminal{"sakura", "sakura", Keys::ctrlShift},
    KnownTerminal{"terminology", "terminology", Keys::ctrlShift},
    KnownTerminal{"guake", "guake", Keys::ctrlShift},
    KnownTerminal{"tilda", "tilda", Keys::ctrlShift},
    KnownTerminal{"termite", "termite", Keys::ctrlShift},
    KnownTerminal{"roxterm", "roxterm", Keys::ctrlShift},
    KnownTerminal{"kgx", "GNOME Console", Keys::ctrlShift},
    KnownTerminal{"org.gnome.console", "GNOME Console", Keys::ctrlShift},
    KnownTerminal{"ptyxis", "ptyxis", Keys::ctrlShift},
    KnownTerminal{"org.gnome.ptyxis", "ptyxis", Keys::ctrlShift},
    KnownTerminal{"io.elementary.terminal", "elementary terminal", Keys::ctrlShift},
    KnownTerminal{"deepin-terminal", "deepin-terminal", Keys::ctrlShift},
    KnownTerminal{"cool-retro-term", "cool-retro-term", Keys::ctrlShift},
    KnownTerminal{"contour", "contour", Keys::ctrlShift},
    KnownTerminal{"zutty", "zutty", Keys::ctrlShift},
    KnownTerminal{"blackbox", "Black Box", Keys::ctrlShift},
    KnownTerminal{"com.raggesilver.blackbox", "Black Box", Keys::ctrlShift},
    KnownTerminal{"ghostty", "Ghostty", Keys::ctrlShift},
    KnownTerminal{"com.mitchellh.ghostty", "Ghostty", Keys::ctrlShift},
    KnownTerminal{"hyper", "Hyper", Keys::ctrlShift},
    KnownTerminal{"tabby", "Tabby", Keys::ctrlShift},

    // Plan 9's terminal: the mouse's snarf and paste only.
    KnownTerminal{"9term", "9term", Keys::none},
};

TerminalProfile profileOf(const QString& name, Keys keys) {
    TerminalProfile profile;
    profile.name = name;
    switch (keys) {
    case Keys::xtermFamily:
        profile.pasteShortcut = TerminalShortcut::shiftInsert;
        profile.pasteReadsPrimary = true;
        break;
    case Keys::ctrlShift:
        profile.copyShortcut = TerminalShortcut::ctrlShiftC;
        profile.pasteShortcut = TerminalShortcut::ctrlShiftV;
        break;
    case Keys::none:
        break;
    }
    return profile;
}

std::optional<TerminalProfile> knownTerminal(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    for (const KnownTerminal& terminal : kKnownTerminals) {
        if (name.compare(QLatin1String(terminal.name), Qt::CaseInsensitive) == 0)
            return profileOf(QString::fromLatin1(terminal.displayName), terminal.keys);
    }
    return std::nullopt;
}

// A terminal we have no entry for: its keys are unknown, so none is sent.
bool soundsLikeATerminal(const QString& name) {
    return name.contains(QLatin1String("terminal"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String("term"), Qt::CaseInsensitive);
}

} // namespace

std::optional<TerminalProfile> terminalProfileFor(const WindowClass& windowClass) {
    // Class before instance: a terminal started under another -name keeps its class.
    if (auto profile = knownTerminal(windowClass.className))
        return profile;
    if (auto profile = knownTerminal(windowClass.instanceName))
        return profile;
    for (const QString& name : {windowClass.className, windowClass.instanceName}) {
        if (soundsLikeATerminal(name))
            return profileOf(name, Keys::none);
    }
    return std::nullopt;
}
