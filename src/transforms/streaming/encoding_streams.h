#pragma once

#include "transforms/streaming/stream_transform.h"

#include <memory>

// Streamed forms of the byte-level encoders and decoders. The encoders write
// as they read; the decoders keep their (smaller) output until the input has
// proved valid, so a bad input still writes nothing.
std::unique_ptr<StreamTransform> makeBase64EncodeStream();
std::unique_ptr<StreamTransform> makeBase64DecodeStream();
std::unique_ptr<StreamTransform> makeUrlEncodeStream();
std::unique_ptr<StreamTransform> makeUrlDecodeStream();
