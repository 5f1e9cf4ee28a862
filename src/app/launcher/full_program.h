#pragma once

// The full program (the tray application and every command the launcher
// does not run itself) lives beside the launcher, at
// <launcher's folder>/../lib/tandry-text/tandry-text, both in the build tree
// and installed. Replaces this process with it, with the same arguments (the
// name it was started by included, so the window class and messages stay
// "tandry-text") and the launcher's own path in TANDRY_TEXT_LAUNCHER.
// Answers only when that fails, with the exit code after saying why.
int replaceWithFullProgram(char** argv);
