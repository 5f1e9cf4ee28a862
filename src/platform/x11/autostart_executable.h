#pragma once

#include <QString>

// The executable a launch-at-login entry starts.
struct AutostartExecutable {
    QString path;
    // True when the running program is the one PATH finds under its own name
    // (the packaged /usr/bin/tandry-text), false for a copy run from anywhere
    // else, such as a build folder.
    bool installed = false;

    bool operator==(const AutostartExecutable&) const = default;
};

// runningExecutable: the running program's file. executableOnPath: what PATH
// finds for "tandry-text", empty when nothing. When both are the same file the
// program runs installed and the entry names it where PATH has it (a link on
// PATH stays the name, so an upgrade that moves the real file keeps working);
// otherwise the entry names the running file itself.
AutostartExecutable chooseAutostartExecutable(const QString& runningExecutable, const QString& executableOnPath);

// The choice for this process: its own file and the "tandry-text" on PATH.
AutostartExecutable autostartExecutableOfThisProcess();
