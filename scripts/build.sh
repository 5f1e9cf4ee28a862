#!/usr/bin/env bash
# Configures and builds into the given folder:
#   build.sh DIR [--target TARGET]... [extra cmake args...]
# Without --target everything is built.
set -euo pipefail
dir="$1"; shift
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=()
cmake_args=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--target" ]; then
    targets+=(--target "$2"); shift 2
  else
    cmake_args+=("$1"); shift
  fi
done
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$root/$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/$dir" "${generator[@]}" "${cmake_args[@]}"
else
  cmake "$root/$dir" "${cmake_args[@]}" >/dev/null
fi
cmake --build "$root/$dir" -j "$(nproc)" "${targets[@]}"
