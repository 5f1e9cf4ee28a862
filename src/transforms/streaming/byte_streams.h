#pragma once

#include "transforms/streaming/stream_transform.h"

#include <memory>
#include <string_view>

// The streamed transforms whose code needs no Qt: the byte-level encoders and
// decoders, Add Line Numbers and Count. The launcher runs these itself; the
// rest of the streamed transforms need the full program.
std::unique_ptr<StreamTransform> makeByteStream(std::string_view id);
