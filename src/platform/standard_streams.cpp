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
#include <fcntl.h>
#include <io.h>

// Windows always hands the process its standard streams. They are switched to
// binary mode: in text mode input would end at the first Ctrl+Z and lose its
// carriage returns, and every line break of the output would gain one.
StandardStreams secureStandardStreams() {
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    return {};
}

#else

StandardStreams secureStandardStreams() {
    return {};
}

#endif
