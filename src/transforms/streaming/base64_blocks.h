#pragma once

#include <cstddef>

// The bulk of Base64 encoding with the processor's byte shuffles (SSSE3),
// where it has them: encodes whole groups of 12 bytes from the front of `in`
// (never reading past in + size) into 16 characters each at `out`, and
// answers how many bytes it took, a multiple of 3 (0 where the processor
// lacks the instructions). The caller encodes the rest.
std::size_t encodeBase64Blocks(const unsigned char* in, std::size_t size, char* out);
