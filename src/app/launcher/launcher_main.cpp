#include "app/launcher/direct_transform.h"
#include "app/launcher/full_program.h"

// The `tandry-text` people run. It links no Qt, so it starts in about a
// millisecond: the byte-level streamed transforms run here, as fast as the
// Unix tools that do the same job; everything else replaces this process with
// the command-line program or the tray application.
int main(int argc, char** argv) {
    if (const std::optional<int> exitCode = runTransformDirectly(argc, argv))
        return *exitCode;
    return replaceWithFullProgram(argc, argv);
}
