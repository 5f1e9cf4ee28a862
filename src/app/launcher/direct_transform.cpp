/*
 * Claims a command line only when it is exactly `transform ID` and a byte stream exists for that
 * ID.
 */
#include "app/launcher/direct_transform.h"

#include "app/cli/standard_io.h"
#include "app/cli/stream_runner.h"
#include "platform/standard_streams.h"
#include "transforms/streaming/byte_streams.h"

#include <cstring>
#include <memory>
#include <new>

std::optional<int> runTransformDirectly(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "transform") != 0)
        return std::nullopt;
    const std::unique_ptr<StreamTransform> stream = makeByteStream(argv[2]);
    if (!stream)
        return std::nullopt;
    // From here on nullopt is no longer answered: input may already be consumed, so the full
    // program could not take over.
    const StandardStreams streams = secureStandardStreams();
    try {
        return runStreamingTransform(streams, *stream);
    } catch (const std::bad_alloc&) {
        standard_io::writeError("Input too large\n");
        return 1;
    }
}
