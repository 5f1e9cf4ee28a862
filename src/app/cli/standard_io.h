#pragma once

#include "platform/standard_streams.h"

#include <cstddef>
#include <string>
#include <string_view>

// Raw, unbuffered access to standard input and output for the command line,
// with the messages a failure prints on standard error. Free of Qt: the
// small launcher uses it too.
namespace standard_io {

// Writes a message (UTF-8) to standard error as it stands.
void writeError(std::string_view text);

// Reads the next block of standard input into `buffer` (up to `capacity`
// bytes). Answers the number of bytes read, 0 at the end, or -1 after saying
// on standard error why standard input cannot be read (closed, a directory).
long readBlock(const StandardStreams& streams, char* buffer, std::size_t capacity);

// Writes all of `bytes` to standard output; false after saying on standard
// error why it could not (closed, a full disk).
bool writeAll(const StandardStreams& streams, std::string_view bytes);

} // namespace standard_io
