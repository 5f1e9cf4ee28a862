#pragma once

#include <QString>
#include <chrono>

// Elapsed time of a run: "532ms", "1.23s", "1m 05.4s". Any std::chrono
// duration down to nanoseconds converts implicitly.
QString formatElapsed(std::chrono::nanoseconds duration);
