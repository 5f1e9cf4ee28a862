// Fuzz target: every markdown transform on arbitrary text.
#include "local_family_check.h"
#include "transforms/families/markdown_transforms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkLocalFamily(markdownTransforms(), fuzzText(data, size));
    return 0;
}
