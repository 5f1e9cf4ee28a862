/*
 * Checks which terminal profile, if any, terminalProfileFor picks for a window's instance and
 * class names. The table at the end feeds one parameterized test, and the expected group of a row
 * decides which shortcuts are compared. Rows for other programs expect no profile at all, even
 * where their names resemble a terminal's.
 */
#include "platform/terminal_profile.h"

#include <gtest/gtest.h>

namespace {

// Groups the rows by the shortcuts a profile must carry, so that a row names its group instead of
// repeating the shortcuts. The switch in the test spells out what a group means.
enum class Expect { notATerminal, xtermFamily, ctrlShift, noKeys };

// The strings follow the order of WM_CLASS, instance name first and class name second. Either may
// be empty: a row with only "Alacritty" as the class or only "kitty" as the instance must still
// match.
struct Case {
    const char* instanceName;
    const char* className;
    Expect expect;
    const char* name; // the profile's name when it is a terminal
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It makes a failing row show up as "xterm", "XTerm" rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << '"' << c.instanceName << "\", \"" << c.className << '"';
}

class TerminalProfileTable : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(TerminalProfileTable, MatchesTheClassOrInstanceNameIgnoringCase) {
    const Case& c = GetParam();
    // When both names belong to known terminals the class decides: "xterm" with "UXTerm" gives
    // UXTerm. When the class is unknown the instance still counts, so "xterm" with "MyTerminal"
    // gives xterm.
    const std::optional<TerminalProfile> profile =
        terminalProfileFor(WindowClass{QString::fromUtf8(c.instanceName), QString::fromUtf8(c.className)});
    if (c.expect == Expect::notATerminal) {
        // The message reads profile->name, which is fine because it is evaluated only if the
        // expectation fails, and then there is a profile. Similar names must not match:
        // "stellarium" begins with "st" but is no terminal, while "st-256color" is st.
        EXPECT_FALSE(profile.has_value()) << profile->name.toStdString();
        return;
    }
    // Must be an ASSERT, since the lines below dereference the profile.
    ASSERT_TRUE(profile.has_value());
    // Compared with exact case, although the matching ignores it: "XTERM" with "xterm" must yield
    // the profile's own spelling, "xterm". A terminal without a known profile is named after its
    // class, so "retro" with "Retro-Terminal" gives "Retro-Terminal".
    EXPECT_EQ(profile->name.toStdString(), c.name);
    switch (c.expect) {
    case Expect::xtermFamily:
        // Selecting is the copy; Shift+Insert pastes PRIMARY.
        EXPECT_EQ(profile->copyShortcut, std::nullopt);
        EXPECT_EQ(profile->pasteShortcut, TerminalShortcut::shiftInsert);
        EXPECT_TRUE(profile->pasteReadsPrimary);
        break;
    case Expect::ctrlShift:
        EXPECT_EQ(profile->copyShortcut, TerminalShortcut::ctrlShiftC);
        EXPECT_EQ(profile->pasteShortcut, TerminalShortcut::ctrlShiftV);
        EXPECT_FALSE(profile->pasteReadsPrimary);
        break;
    // With no paste shortcut, pasteReadsPrimary has no bearing, so it is not compared.
    case Expect::noKeys:
        EXPECT_EQ(profile->copyShortcut, std::nullopt);
        EXPECT_EQ(profile->pasteShortcut, std::nullopt);
        break;
    // Already returned above; the case is listed so that the switch covers the whole enum and a
    // compiler can warn when a new group is added.
    case Expect::notATerminal:
        break;
    }
}

// WM_CLASS pairs as the terminals set them (xprop WM_CLASS), with the
// variations users make: another -name, another -class, other case.
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalProfileTable,
    ::testing::Values(
        // The xterm family.
        Case{"xterm", "XTerm", Expect::xtermFamily, "xterm"}, Case{"xterm", "UXTerm", Expect::xtermFamily, "UXTerm"},
        Case{"urxvt", "URxvt", Expect::xtermFamily, "URxvt"},
        Case{"rxvt-unicode", "URxvt", Expect::xtermFamily, "URxvt"}, Case{"rxvt", "Rxvt", Expect::xtermFamily, "rxvt"},
        Case{"Eterm", "Eterm", Expect::xtermFamily, "Eterm"},
        Case{"build-log", "XTerm", Expect::xtermFamily, "xterm"},  // xterm -name build-log
        Case{"xterm", "MyTerminal", Expect::xtermFamily, "xterm"}, // xterm -class MyTerminal
        Case{"XTERM", "xterm", Expect::xtermFamily, "xterm"},
        // VTE, Qt, GPU and other terminals with Ctrl+Shift+C / Ctrl+Shift+V.
        Case{"gnome-terminal-server", "Gnome-terminal", Expect::ctrlShift, "gnome-terminal"},
        Case{"konsole", "konsole", Expect::ctrlShift, "konsole"},
        Case{"xfce4-terminal", "Xfce4-terminal", Expect::ctrlShift, "xfce4-terminal"},
        Case{"lxterminal", "Lxterminal", Expect::ctrlShift, "lxterminal"},
        Case{"terminator", "Terminator", Expect::ctrlShift, "terminator"},
        Case{"tilix", "Tilix", Expect::ctrlShift, "tilix"},
        Case{"Alacritty", "Alacritty", Expect::ctrlShift, "Alacritty"},
        Case{"kitty", "kitty", Expect::ctrlShift, "kitty"},
        Case{"org.wezfurlong.wezterm", "org.wezfurlong.wezterm", Expect::ctrlShift, "wezterm"},
        Case{"foot", "foot", Expect::ctrlShift, "foot"}, Case{"st", "St", Expect::ctrlShift, "st"},
        Case{"st-256color", "st-256color", Expect::ctrlShift, "st"},
        Case{"qterminal", "qterminal", Expect::ctrlShift, "qterminal"},
        Case{"mate-terminal", "Mate-terminal", Expect::ctrlShift, "mate-terminal"},
        Case{"sakura", "Sakura", Expect::ctrlShift, "sakura"},
        Case{"terminology", "terminology", Expect::ctrlShift, "terminology"},
        Case{"guake", "Guake", Expect::ctrlShift, "guake"},
        Case{"kgx", "org.gnome.Console", Expect::ctrlShift, "GNOME Console"},
        Case{"", "Alacritty", Expect::ctrlShift, "Alacritty"}, Case{"kitty", "", Expect::ctrlShift, "kitty"},
        // Wayland application ids (the backend passes the id as both names).
        Case{"org.gnome.Terminal", "org.gnome.Terminal", Expect::ctrlShift, "gnome-terminal"},
        Case{"org.kde.konsole", "org.kde.konsole", Expect::ctrlShift, "konsole"},
        Case{"com.mitchellh.ghostty", "com.mitchellh.ghostty", Expect::ctrlShift, "Ghostty"},
        Case{"org.xfce.mousepad", "org.xfce.mousepad", Expect::notATerminal, ""},
        // No keyboard copy or paste; unknown terminals by their name.
        Case{"9term", "9term", Expect::noKeys, "9term"}, Case{"hackterm", "Hackterm", Expect::noKeys, "Hackterm"},
        Case{"retro", "Retro-Terminal", Expect::noKeys, "Retro-Terminal"},
        // Everything else, including names that only contain a terminal's name.
        Case{"mousepad", "Mousepad", Expect::notATerminal, ""},
        Case{"featherpad", "FeatherPad", Expect::notATerminal, ""},
        Case{"Navigator", "firefox-esr", Expect::notATerminal, ""}, Case{"code", "Code", Expect::notATerminal, ""},
        Case{"emacs", "Emacs", Expect::notATerminal, ""}, Case{"stellarium", "Stellarium", Expect::notATerminal, ""},
        Case{"xtermcontrol-gui", "Termcap-Editor", Expect::notATerminal, ""}, Case{"", "", Expect::notATerminal, ""}));
