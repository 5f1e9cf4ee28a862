#pragma once

// The application-wide commands that more than one place offers (the tray
// menu now, the palette and the full window's menus as they come): each place
// says which command the user chose, and one handler carries it out.
enum class AppCommand {
    showFullWindow,
    preferences,
    checkForUpdates,
    documentation,
    welcome,
    about,
    changelog,
    quit,
};
