#pragma once

#include "core/models/transform_definition.h"

#include <ostream>

// Readable gtest messages for local transform results.
inline void PrintTo(const LocalResult& result, std::ostream* out) {
    *out << (result.failed ? "failure(\"" : "success(\"") << result.text.toStdString() << "\")";
}
