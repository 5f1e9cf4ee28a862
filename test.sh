#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh   one debug build in build/, with AddressSanitizer and UndefinedBehaviorSanitizer,
#               and every test run from it: the headless tests with leak detection, the tests that
#               drive a real X server or Secret Service without it (Qt's platform plugins, the
#               fonts and D-Bus keep allocations until exit that LeakSanitizer would report), and
#               the bounded fuzz run (its own clang build, sanitized as well).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install_deps.sh --test

./scripts/build.sh build -DCMAKE_BUILD_TYPE=Debug -DTANDRY_SANITIZE=ON
cd build
export UBSAN_OPTIONS=print_stacktrace=1
status=0
ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$(nproc)" -LE 'x11|keyring|wayland|package|windows' || status=1
ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$(nproc)" -L 'x11|keyring|wayland' || status=1
# The package checks last and on their own: packaging and the install compete hard for the CPU,
# and the desktop tests wait on real windows.
ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$(nproc)" -L package || status=1
# The cross-built Windows program under Wine, last: skipped where the Windows toolchain was never built.
ctest --output-on-failure -L windows || status=1
exit $status
