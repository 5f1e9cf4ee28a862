#include "app/launcher/full_program.h"

#include "app/cli/standard_io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr char kProgramFolder[] = "/../lib/tandry-text/";

// The same test as the full program's own: without arguments, or with
// --autostart, the tray application starts.
bool asksForTheCommandLine(int argc, char** argv) {
    return argc >= 2 && std::strcmp(argv[1], "--autostart") != 0;
}

// This executable's own path, symbolic links resolved: from /proc, or where
// /proc is not mounted from the name it was started by, when that is a path.
std::string ownPath(const char* startedAs) {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0)
        return std::string(buffer, std::size_t(length));
    if (startedAs != nullptr && std::strchr(startedAs, '/') != nullptr && realpath(startedAs, buffer) != nullptr)
        return buffer;
    return {};
}

} // namespace

int replaceWithFullProgram(int argc, char** argv) {
    const std::string launcher = ownPath(argv[0]);
    if (launcher.empty()) {
        standard_io::writeError(std::string("tandry-text: cannot find its own program file: ") + std::strerror(errno) +
                                '\n');
        return 1;
    }
    const std::string program = launcher.substr(0, launcher.rfind('/')) + kProgramFolder +
                                (asksForTheCommandLine(argc, argv) ? "tandry-text-cli" : "tandry-text");
    setenv("TANDRY_TEXT_LAUNCHER", launcher.c_str(), 1);
    execv(program.c_str(), argv);
    standard_io::writeError("tandry-text: cannot start " + program + ": " + std::strerror(errno) + '\n');
    return 1;
}
