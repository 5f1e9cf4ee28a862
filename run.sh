#!/usr/bin/env bash
# Installs what is missing, builds a release binary and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install_deps.sh
./scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DTANDRY_BUILD_TESTS=OFF >&2
exec ./build-release/src/tandry-text "$@"
