#include "app/cli/cli.h"

// One executable, two faces: the command line runs headless on
// QCoreApplication; without a subcommand the tray application starts.
int main(int argc, char** argv) {
    if (isCliInvocation(argc, argv))
        return runCli(argc, argv);
    // The tray application is not part of this build yet: show how to use the command line.
    return runCli(1, argv);
}
