// Fuzz target: every developer tool on arbitrary text, with the JSON
// writers' own promises: minified output is a fixed point of Minify, and
// Format and Minify agree on what is JSON.
#include "local_family_check.h"
#include "transforms/families/developer_transforms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace developer_transform;
    const QString text = fuzzText(data, size);
    checkLocalFamily(developerTransforms(), text);
    const LocalResult minified = jsonMinify(text);
    const LocalResult formatted = jsonFormat(text);
    if (!minified.failed) {
        FUZZ_CHECK(jsonMinify(minified.text) == minified);
        FUZZ_CHECK(!formatted.failed || formatted.text == QStringLiteral("[Error: output too large]"));
        if (!formatted.failed)
            FUZZ_CHECK(jsonMinify(formatted.text) == minified);
    }
    return 0;
}
