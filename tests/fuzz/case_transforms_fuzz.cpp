// Fuzz target: every case transform on arbitrary text.
#include "local_family_check.h"
#include "transforms/families/case_transforms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkLocalFamily(caseTransforms(), fuzzText(data, size));
    return 0;
}
