/*
 * Moves raw bytes over descriptors 0 and 1 with the platform's own read and write calls. Both
 * transfer functions look at the closed flags in StandardStreams first, repeat a call that a
 * signal interrupted, and explain a failure on standard error themselves, so callers only pass the
 * failure on.
 */
#include "app/cli/standard_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <io.h>
#define TANDRY_READ _read
#define TANDRY_WRITE _write
#else
#include <unistd.h>
#define TANDRY_READ ::read
#define TANDRY_WRITE ::write
#endif

namespace standard_io {

namespace {

std::string systemError(int error) {
    return std::strerror(error);
}

} // namespace

void writeError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

long readBlock(const StandardStreams& streams, char* buffer, std::size_t capacity) {
    if (streams.inputClosed) {
        writeError("Cannot read standard input: it is closed\n");
        return -1;
    }
    for (;;) {
        // The count is narrowed to unsigned, so capacity must fit in that type.
        const auto got = TANDRY_READ(0, buffer, static_cast<unsigned>(capacity));
        if (got >= 0)
            return long(got);
        if (errno == EINTR)
            continue;
        // A directory, a broken device: not the same as empty input.
        writeError("Cannot read standard input: " + systemError(errno) + '\n');
        return -1;
    }
}

bool writeAll(const StandardStreams& streams, std::string_view bytes) {
    if (bytes.empty())
        return true;
    if (streams.outputClosed) {
        writeError("Cannot write to standard output: it is closed\n");
        return false;
    }
    while (!bytes.empty()) {
        // A call may accept only part of the bytes; the loop drops that part and offers the rest.
        // Capping a request at 1 GiB keeps the count within the cast.
        const auto written =
            TANDRY_WRITE(1, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A result of 0 sets no errno, so it is reported as a full disk.
            writeError("Cannot write to standard output: " + systemError(written < 0 ? errno : ENOSPC) + '\n');
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

} // namespace standard_io
