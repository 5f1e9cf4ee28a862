#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh              debug build in build/, all tests
#   ./test.sh --sanitize   core tests again under AddressSanitizer + UBSan (build-asan/); the
#                          bounded fuzz run (already sanitized) is left to the first pass
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install_deps.sh --test

if [ "${1:-}" = "--sanitize" ]; then
  ./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTANDRY_SANITIZE=ON -DTANDRY_BUILD_BENCH=OFF
  cd build-asan
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$(nproc)" -LE 'x11|keyring|fuzz'
  exit 0
fi

./scripts/build.sh build -DCMAKE_BUILD_TYPE=Debug
cd build
ctest --output-on-failure -j "$(nproc)"
