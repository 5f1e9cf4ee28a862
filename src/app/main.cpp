#include "app/cli/cli.h"
#include "app/desktop/desktop_main.h"
#include "platform/launcher_path.h"

// One executable, two faces: the command line runs headless on
// QCoreApplication; without a subcommand (or with --autostart) the tray
// application starts.
int main(int argc, char** argv) {
    adoptLauncherPath();
    if (isCliInvocation(argc, argv))
        return runCli(argc, argv);
    return runDesktopApp(argc, argv);
}
