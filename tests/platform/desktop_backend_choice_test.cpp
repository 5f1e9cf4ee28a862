/*
 * Checks which backend is picked for hotkeys, keys, clipboard, windows and primary selection from
 * a probe of what the session offers. The builder functions add flags to a common Wayland probe,
 * and a parameterised suite compares each resulting choice as a whole with the expected one. Two
 * more tests take some of the same probes and look at what the choice says about itself, once as a
 * yes or no and once as a log line.
 */
#include "platform/desktop_backend_choice.h"

#include <gtest/gtest.h>

namespace {

using Choice = DesktopBackendChoice;

// The name serves twice: it is printed when the row fails and it becomes the test's suffix, so two
// rows must not turn into the same identifier.
struct Case {
    const char* name;
    DesktopBackendProbe probe;
    Choice expected;
};

DesktopBackendProbe wayland(bool onX11) {
    DesktopBackendProbe probe;
    probe.waylandSession = true;
    probe.toolkitOnX11 = onX11;
    return probe;
}

// The primary flag is separate from data control itself, so a row can expect the clipboard through
// data control and still no primary selection.
DesktopBackendProbe wlroots(bool onX11, bool primary = true) {
    DesktopBackendProbe probe = wayland(onX11);
    probe.virtualKeyboard = probe.dataControl = probe.foreignToplevel = true;
    probe.dataControlPrimary = primary;
    return probe;
}

// The two portals are separate arguments because a desktop may offer one alone, as the "gnome 46"
// row does with portals(true, false, true).
DesktopBackendProbe portals(bool onX11, bool shortcuts, bool remoteDesktop) {
    DesktopBackendProbe probe = wayland(onX11);
    probe.portalGlobalShortcuts = shortcuts;
    probe.portalRemoteDesktop = remoteDesktop;
    return probe;
}

// The members are given by position: hotkeys, keys, clipboard, windows, primary. The braced
// expectations in the table follow the same order.
const Choice kSystem{Choice::Hotkeys::system, Choice::Keys::system, Choice::Clipboard::toolkit, Choice::Windows::system,
                     Choice::Primary::system};

class BackendChoiceTable : public ::testing::TestWithParam<Case> {};

TEST_P(BackendChoiceTable, PicksTheBestBackendForEachFacility) {
    const Case& c = GetParam();
    const Choice chosen = chooseDesktopBackends(c.probe);
    EXPECT_EQ(chosen, c.expected) << c.name << ": " << chosen.describe().toStdString();
}

// Rows that differ in onX11 show what XWayland adds: wlroots(true) expects system hotkeys where
// wlroots(false) expects none.
INSTANTIATE_TEST_SUITE_P(
    Sessions, BackendChoiceTable,
    ::testing::Values(
        // X11 (and Windows): the window system's own backends.
        Case{"x11", DesktopBackendProbe{.toolkitOnX11 = true}, kSystem},
        Case{"windows", DesktopBackendProbe{}, kSystem},
        // wlroots (sway, Hyprland, labwc): everything through the compositor,
        // the hotkey through XWayland's grabs or the compositor's bindings.
        Case{"sway on XWayland",
             wlroots(true),
             {Choice::Hotkeys::system, Choice::Keys::wlrVirtualKeyboard, Choice::Clipboard::wlrDataControl,
              Choice::Windows::wlrForeignToplevel, Choice::Primary::wlrDataControl}},
        Case{"sway, native toolkit",
             wlroots(false),
             {Choice::Hotkeys::none, Choice::Keys::wlrVirtualKeyboard, Choice::Clipboard::wlrDataControl,
              Choice::Windows::wlrForeignToplevel, Choice::Primary::wlrDataControl}},
        Case{"data control version 1: no primary",
             wlroots(true, false),
             {Choice::Hotkeys::system, Choice::Keys::wlrVirtualKeyboard, Choice::Clipboard::wlrDataControl,
              Choice::Windows::wlrForeignToplevel, Choice::Primary::none}},
        // KDE Plasma: both portals.
        Case{"kde",
             portals(true, true, true),
             {Choice::Hotkeys::portalGlobalShortcuts, Choice::Keys::portalRemoteDesktop, Choice::Clipboard::toolkit,
              Choice::Windows::none, Choice::Primary::system}},
        // GNOME 43-47: RemoteDesktop only; the hotkey is GNOME's own binding
        // (or XWayland's grabs for X11 windows).
        Case{"gnome 46",
             portals(true, false, true),
             {Choice::Hotkeys::system, Choice::Keys::portalRemoteDesktop, Choice::Clipboard::toolkit,
              Choice::Windows::none, Choice::Primary::system}},
        Case{"gnome 48, native toolkit",
             portals(false, true, true),
             {Choice::Hotkeys::portalGlobalShortcuts, Choice::Keys::portalRemoteDesktop, Choice::Clipboard::toolkit,
              Choice::Windows::none, Choice::Primary::none}},
        // Nothing but XWayland: X11 programs only, as before.
        Case{"bare XWayland", wayland(true), kSystem},
        // Nothing at all: no keys; results stay on the clipboard.
        Case{"nothing",
             wayland(false),
             {Choice::Hotkeys::none, Choice::Keys::none, Choice::Clipboard::toolkit, Choice::Windows::none,
              Choice::Primary::none}}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores here, so "gnome 48, native
        // toolkit" becomes "gnome_48__native_toolkit". The cast matters because isalnum is
        // undefined for negative char values.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The first and last probes both lead to the system keys, so there the argument decides: true for
// the Wayland probes, false for the X11 one.
TEST(BackendChoice, TellsWhenKeysReachX11ProgramsOnly) {
    EXPECT_TRUE(chooseDesktopBackends(wayland(true)).keysReachX11Only(true));
    EXPECT_FALSE(chooseDesktopBackends(wlroots(true)).keysReachX11Only(true));
    EXPECT_FALSE(chooseDesktopBackends(portals(true, false, true)).keysReachX11Only(true));
    EXPECT_FALSE(chooseDesktopBackends(DesktopBackendProbe{.toolkitOnX11 = true}).keysReachX11Only(false));
}

// Only two parts of the line are matched, so its other parts may be reworded freely.
TEST(BackendChoice, DescribesTheChoiceForTheLog) {
    const QString line = chooseDesktopBackends(wlroots(true)).describe();
    EXPECT_TRUE(line.contains(QStringLiteral("keys: virtual keyboard"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("clipboard: data control"))) << line.toStdString();
}

} // namespace
