#include "app/cli/cli.h"
#include "platform/launcher_path.h"

// The command line on its own, without the toolkit's display libraries: it
// starts in half the time of the full program and holds less. The launcher
// starts it for every command; the tray application is the full program.
int main(int argc, char** argv) {
    adoptLauncherPath();
    return runCli(argc, argv);
}
