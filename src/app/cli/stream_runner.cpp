/*
 * Drives a StreamTransform from standard input to standard output. Each block read goes through
 * the UTF-8 chunker, whose pieces are fed to the transform, and the transform writes into a sink
 * that gathers small outputs. At the end of input the chunker must end cleanly before finish()
 * runs, and the sink is flushed last.
 */
#include "app/cli/stream_runner.h"

#include "app/cli/standard_io.h"
#include "transforms/streaming/stream_transform.h"
#include "transforms/streaming/utf8_chunker.h"

#include <memory>
#include <string>

namespace {

constexpr std::size_t kBlockSize = std::size_t(64) << 10;

// Collects output and writes it in blocks of about kBlockSize.
class StandardOutputSink final : public ByteSink {
public:
    explicit StandardOutputSink(const StandardStreams& streams) : m_streams(streams) {
        // Less than one block is pending before an append, so pieces of up to 64 KiB fit without
        // growing the string.
        m_pending.reserve(kBlockSize * 2);
    }

    void write(std::string_view bytes) override {
        if (m_failed)
            return;
        // A large piece skips the buffer only when nothing is pending; otherwise it would overtake
        // earlier bytes.
        if (m_pending.empty() && bytes.size() >= kBlockSize) {
            m_failed = !standard_io::writeAll(m_streams, bytes);
            return;
        }
        m_pending.append(bytes);
        if (m_pending.size() >= kBlockSize)
            flush();
    }

    bool flush() {
        if (!m_failed)
            m_failed = !standard_io::writeAll(m_streams, m_pending);
        m_pending.clear();
        return !m_failed;
    }

    bool failed() const { return m_failed; }

private:
    // Held by reference, so the streams must outlive the sink.
    const StandardStreams& m_streams;
    std::string m_pending;
    bool m_failed = false;
};

int notUtf8() {
    standard_io::writeError("Input is not valid UTF-8\n");
    return 1;
}

} // namespace

int runStreamingTransform(const StandardStreams& streams, StreamTransform& transform) {
    const std::unique_ptr<char[]> block(new char[kBlockSize]);
    StandardOutputSink out(streams);
    Utf8Chunker chunker;
    for (;;) {
        const long got = standard_io::readBlock(streams, block.get(), kBlockSize);
        if (got < 0)
            return 1;
        if (got == 0)
            break;
        const bool valid = chunker.feed(std::string_view(block.get(), std::size_t(got)),
                                        [&](std::string_view text) { transform.feed(text, out); });
        if (!valid)
            return notUtf8(); // what waits in the sink is dropped
        // write() returns nothing, so a failed output is noticed here, before more input is read.
        if (out.failed())
            return 1;
    }
    if (!chunker.endsCleanly())
        return notUtf8();
    if (const std::optional<std::string> error = transform.finish(out)) {
        standard_io::writeError(*error + '\n');
        return 1;
    }
    return out.flush() ? 0 : 1;
}
