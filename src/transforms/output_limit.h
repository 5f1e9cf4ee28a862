#pragma once

#include <algorithm>
#include <cstddef>

// How much a local transform may write, free of Qt (the small launcher
// checks it too): at most 16 times its input (the largest regular expansion,
// Add Line Numbers on empty lines, is about 10 times) or 16 Mi UTF-16 code
// units, whichever is more, and never more than 512 Mi.
namespace transform_limits {

inline constexpr std::ptrdiff_t kOutputFactor = 16;
inline constexpr std::ptrdiff_t kOutputFloor = std::ptrdiff_t(16) << 20;
inline constexpr std::ptrdiff_t kOutputCeiling = std::ptrdiff_t(512) << 20;

constexpr std::ptrdiff_t outputLimit(std::ptrdiff_t inputSize) {
    const std::ptrdiff_t scaled =
        inputSize > kOutputCeiling / kOutputFactor ? kOutputCeiling : inputSize * kOutputFactor;
    return std::min(std::max(scaled, kOutputFloor), kOutputCeiling);
}

inline constexpr char kOutputTooLarge[] = "[Error: output too large]";

} // namespace transform_limits
