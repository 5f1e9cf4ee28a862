#pragma once

#include <QString>
#include <QtGlobal>
#include <algorithm>

// Limits that keep one hostile input (a deeply nested paste, a table with a
// huge header) from taking the process down. They are far above anything a
// real document needs; hitting one gives a bracketed error text, like any
// other local failure.
namespace transform_limits {

// Deepest JSON nesting the JSON transforms read. jq 1.7 stops at the same
// depth ("Exceeds depth limit for parsing").
inline constexpr int kMaxJsonDepth = 10000;

// A local transform writes at most 16 times its input (the largest regular
// expansion, Add Line Numbers on empty lines, is about 10 times) or 16 Mi
// UTF-16 code units, whichever is more, and never more than 512 Mi.
inline constexpr qsizetype kOutputFactor = 16;
inline constexpr qsizetype kOutputFloor = qsizetype(16) << 20;
inline constexpr qsizetype kOutputCeiling = qsizetype(512) << 20;

constexpr qsizetype outputLimit(qsizetype inputSize) {
    const qsizetype scaled = inputSize > kOutputCeiling / kOutputFactor ? kOutputCeiling : inputSize * kOutputFactor;
    return std::min(std::max(scaled, kOutputFloor), kOutputCeiling);
}

inline QString outputTooLargeText() {
    return QStringLiteral("[Error: output too large]");
}

inline QString jsonTooDeepText() {
    return QStringLiteral("[Error: JSON nested deeper than %1 levels]").arg(kMaxJsonDepth);
}

} // namespace transform_limits
