// Fuzz target: every formatting transform on arbitrary text.
#include "local_family_check.h"
#include "transforms/families/formatting_transforms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkLocalFamily(formattingTransforms(), fuzzText(data, size));
    return 0;
}
