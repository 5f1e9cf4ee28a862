#pragma once

// Command-line face of the program: `transform`, `list`, `--help`, `--version`,
// and `palette` and `apply`, which hand a request to the running tray
// application. Runs on QCoreApplication and never touches a display.

// True when the arguments ask for the command-line face rather than the tray application.
bool isCliInvocation(int argc, char** argv);

// Runs the command line and returns the process exit code.
int runCli(int argc, char** argv);
