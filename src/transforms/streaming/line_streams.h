#pragma once

#include "transforms/streaming/stream_transform.h"

#include <memory>

// Add Line Numbers: the width of the numbers depends on the number of lines,
// so the input is held (once, as UTF-8) and the numbered lines are written
// from it; an output past the size limit is refused before anything is written.
std::unique_ptr<StreamTransform> makeLineNumbersStream();

// Count Characters / Words / Lines: counts as it reads, holds nothing.
std::unique_ptr<StreamTransform> makeCountStream();
