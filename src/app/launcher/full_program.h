#pragma once

// The full programs live beside the launcher, in
// <launcher's folder>/../lib/tandry-text/, both in the build tree and
// installed: tandry-text-cli, the command line without the toolkit's display
// libraries, for every command (any first argument but --autostart), and
// tandry-text, the tray application, otherwise. Replaces this process with
// the one the arguments ask for, with the same arguments (the name it was
// started by included, so the window class and messages stay "tandry-text")
// and the launcher's own path in TANDRY_TEXT_LAUNCHER. Answers only when that
// fails, with the exit code after saying why.
int replaceWithFullProgram(int argc, char** argv);
