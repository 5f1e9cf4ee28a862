#pragma once

#include <QString>

// On Linux people start the program through a small launcher that replaces
// itself with this full program and names its own path in
// TANDRY_TEXT_LAUNCHER. Entries that start the program again (launch at
// login, a desktop's keyboard shortcut) must name the launcher, not the
// private full program.

// Reads TANDRY_TEXT_LAUNCHER and takes it out of the environment, so the
// programs this one starts do not inherit it. Call first thing in main.
void adoptLauncherPath();

// The launcher's path when this program was started through it, otherwise
// this executable's own path.
QString publicExecutablePath();
