#pragma once

// Starts the tray application (or hands over to the one already running)
// and runs it until the tray's quit item; answers the exit code.
int runDesktopApp(int argc, char** argv);
