#include "platform/standard_streams.h"

#if defined(__unix__) || defined(__APPLE__)
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool reopenIfClosed(int fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return false;
    // open() takes the lowest free number, which is this one (the lower ones
    // are open by now); anything else is closed again.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd)
        close(opened);
    return true;
}

} // namespace

StandardStreams secureStandardStreams() {
    StandardStreams streams;
    streams.inputClosed = reopenIfClosed(STDIN_FILENO);
    streams.outputClosed = reopenIfClosed(STDOUT_FILENO);
    streams.errorClosed = reopenIfClosed(STDERR_FILENO);
    return streams;
}

#elif defined(_WIN32)
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

bool hasStdHandle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE;
}

// The program is a GUI-subsystem executable. Run through tandry-text.com, or
// with its streams redirected, it has its standard handles; started as
// tandry-text.exe straight from a console it has none, and then reads from and
// writes to the console it was started from. The streams are opened in the
// order of their numbers, so that each takes its own (0, 1, 2).
void attachParentConsoleForMissingStreams() {
    const bool input = hasStdHandle(STD_INPUT_HANDLE);
    const bool output = hasStdHandle(STD_OUTPUT_HANDLE);
    const bool error = hasStdHandle(STD_ERROR_HANDLE);
    if ((input && output && error) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!input && std::freopen("CONIN$", "r", stdin))
        SetStdHandle(STD_INPUT_HANDLE, HANDLE(_get_osfhandle(_fileno(stdin))));
    if (!output && std::freopen("CONOUT$", "w", stdout))
        SetStdHandle(STD_OUTPUT_HANDLE, HANDLE(_get_osfhandle(_fileno(stdout))));
    if (!error && std::freopen("CONOUT$", "w", stderr))
        SetStdHandle(STD_ERROR_HANDLE, HANDLE(_get_osfhandle(_fileno(stderr))));
}

} // namespace

// The streams are switched to binary mode: in text mode input would end at the
// first Ctrl+Z and lose its carriage returns, and every line break of the
// output would gain one.
StandardStreams secureStandardStreams() {
    attachParentConsoleForMissingStreams();
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    return {};
}

#else

StandardStreams secureStandardStreams() {
    return {};
}

#endif
