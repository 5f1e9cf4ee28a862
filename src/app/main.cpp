#include "app/cli/cli.h"
#include "app/desktop/desktop_main.h"

// One executable, two faces: the command line runs headless on
// QCoreApplication; without a subcommand (or with --autostart) the tray
// application starts.
int main(int argc, char** argv) {
    if (isCliInvocation(argc, argv))
        return runCli(argc, argv);
    return runDesktopApp(argc, argv);
}
