#pragma once

#include "transforms/output_limit.h"

#include <QString>

// Limits that keep one hostile input (a deeply nested paste, a table with a
// huge header) from taking the process down. They are far above anything a
// real document needs; hitting one gives a bracketed error text, like any
// other local failure.
namespace transform_limits {

// Deepest JSON nesting the JSON transforms read. jq 1.7 stops at the same
// depth ("Exceeds depth limit for parsing").
inline constexpr int kMaxJsonDepth = 10000;

inline QString outputTooLargeText() {
    return QString::fromLatin1(kOutputTooLarge);
}

inline QString jsonTooDeepText() {
    return QStringLiteral("[Error: JSON nested deeper than %1 levels]").arg(kMaxJsonDepth);
}

} // namespace transform_limits
