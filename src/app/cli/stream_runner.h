#pragma once

#include "platform/standard_streams.h"

class StreamTransform;

// Runs a streamed transform from standard input to standard output in
// fixed-size blocks, so its memory stays the same whatever the size of the
// input. Answers the exit code: 0, or 1 with the reason on standard error
// (input that is not UTF-8, input the transform cannot decode, a failed read
// or write). Output written before a late fault in the input stays written.
int runStreamingTransform(const StandardStreams& streams, StreamTransform& transform);
