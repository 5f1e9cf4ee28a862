#!/usr/bin/env bash
# Cross-builds tandry-text.exe for Windows x86_64 (Release) into
# build-windows/, against the libraries of scripts/windows/toolchain.sh (which
# is run first; it returns at once when its cache is there).
#   scripts/windows/build.sh [extra cmake args...]
# The executable ends up in build-windows/src/tandry-text.exe, its console
# front door for the command line in build-windows/src/tandry-text.com.
# TANDRY_WINDOWS_JOBS sets the parallel jobs (default 2).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-windows"
jobs="${TANDRY_WINDOWS_JOBS:-2}"

"$root/scripts/windows/toolchain.sh" >&2
prefix="$("$root/scripts/windows/toolchain.sh" --prefix)"

# Windows objects get a cache of their own, so that they never push the Linux
# build's objects out of the shared one.
export CCACHE_DIR="$(dirname "$prefix")/ccache"

# A new toolchain (another prefix) needs a fresh configuration: the cache
# remembers where each package was found.
marker="$build/toolchain-prefix.txt"
if [[ -f "$build/CMakeCache.txt" && "$(cat "$marker" 2>/dev/null)" != "$prefix" ]]; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-mingw-toolchain.cmake" \
    -DTANDRY_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DTANDRY_BUILD_TESTS=OFF \
    -DTANDRY_BUILD_BENCH=OFF \
    "$@"
echo "$prefix" >"$marker"
cmake --build "$build" -j "$jobs" --target tandry-text tandry-text-console
echo "$build/src/tandry-text.exe"
