#pragma once

#include <optional>

// `tandry-text transform ID` for the streamed transforms that need no Qt
// (Base64, URL encoding, Add Line Numbers, Count): run here, from standard
// input to standard output, without starting the full program. Answers the
// exit code, or none when the command line is anything else (the full
// program handles it, usage errors included).
std::optional<int> runTransformDirectly(int argc, char** argv);
