#pragma once

#include "core/models/transform_definition.h"
#include "transforms/streaming/stream_transform.h"

#include <cstddef>
#include <memory>
#include <string_view>

// Where a block of text may be cut so that the transform's function, applied
// to the pieces one after the other, writes what it writes for the whole:
// answers the length of the longest prefix of `text` that ends at such a cut
// (0 when there is none yet; the text waits for the next block).
using CutRule = std::size_t (*)(std::string_view text);

namespace cut_rules {
std::size_t anywhere(std::string_view text);               // the function works character by character
std::size_t afterLineFeed(std::string_view text);          // the function works line by line
std::size_t afterCaseNeutral(std::string_view text);       // lower-casing: final sigma looks at its neighbours
std::size_t afterNonBlank(std::string_view text);          // runs of spaces and tabs must stay whole
std::size_t afterNonCarriageReturn(std::string_view text); // "\r\n" must stay whole
} // namespace cut_rules

// Applies a local transform's own function to the input piece by piece, each
// piece ending at a cut of `rule`.
std::unique_ptr<StreamTransform> makeChunkedStream(TransformDefinition::ApplyFunction apply, CutRule rule);
