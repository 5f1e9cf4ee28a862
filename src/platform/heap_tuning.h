#pragma once

#include <cstddef>

// Large one-shot texts (the command line reading megabytes from a pipe) spend
// most of their time in first-touch page faults: every fresh buffer of the
// read, decode, transform, encode chain is mapped and zeroed 4 KiB at a time.
// Serving big buffers from one pre-reserved heap region backed by transparent
// huge pages cuts that by two orders of magnitude. Where the C library or the
// kernel offers no such control this does nothing.
void reserveHeapForLargeBuffers(std::size_t bytes);
