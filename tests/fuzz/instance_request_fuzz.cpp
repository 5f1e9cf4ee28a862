// Fuzz target: a request line that reaches the running instance over its
// socket, and the answer line a command reads back. What is accepted writes
// back to the very same line; a refusal always fits one bounded line.
#include "app/desktop/single_instance_protocol.h"
#include "fuzz_input.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<instance_protocol::Request> request = instance_protocol::decodeRequest(bytes)) {
        FUZZ_CHECK(bytes.size() <= instance_protocol::kMaxRequestBytes);
        FUZZ_CHECK(instance_protocol::encodeRequest(*request) == bytes);
        FUZZ_CHECK(request->verb == instance_protocol::Verb::apply
                       ? instance_protocol::isTransformId(request->transformId)
                       : request->transformId.isEmpty());
    }
    if (const std::optional<instance_protocol::Answer> answer = instance_protocol::decodeAnswer(bytes))
        FUZZ_CHECK(answer->accepted == (bytes == instance_protocol::acceptedAnswer()));

    const QByteArray refused = instance_protocol::refusedAnswer(fuzzText(data, size));
    FUZZ_CHECK(refused.size() <= instance_protocol::kMaxAnswerBytes);
    FUZZ_CHECK(refused.indexOf('\n') == refused.size() - 1);
    const std::optional<instance_protocol::Answer> decoded = instance_protocol::decodeAnswer(refused);
    FUZZ_CHECK(decoded && !decoded->accepted);
    return 0;
}
