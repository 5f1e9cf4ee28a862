#!/usr/bin/env bash
# Configures and builds into the given folder: build.sh DIR [extra cmake args...]
set -euo pipefail
dir="$1"; shift
root="$(cd "$(dirname "$0")/.." && pwd)"
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$root/$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/$dir" "${generator[@]}" "$@"
else
  cmake "$root/$dir" "$@" >/dev/null
fi
cmake --build "$root/$dir" -j "$(nproc)"
