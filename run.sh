#!/usr/bin/env bash
# Installs what is missing, builds the release executable (only it: no tests, no
# benchmarks) and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install_deps.sh
./scripts/build.sh build-release --target tandry-text -DCMAKE_BUILD_TYPE=Release -DTANDRY_BUILD_TESTS=OFF >&2
exec ./build-release/src/tandry-text "$@"
