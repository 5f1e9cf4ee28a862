#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each of them for a bounded time.
#
#   scripts/fuzz.sh [--build-dir DIR] [--seconds N] [--jobs N] [TARGET...]
#
# DIR defaults to build-fuzz/, N seconds per target to 15 (or $TANDRY_FUZZ_SECONDS).
# Each target first runs every saved crash once (tests/fuzz/regressions/TARGET),
# then fuzzes from its committed seeds (tests/fuzz/corpus/TARGET); what it
# discovers goes to DIR/corpus/TARGET, crashes to DIR/artifacts/. Exits 77 (skipped, for ctest)
# when clang or its fuzzing runtime is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${TANDRY_FUZZ_SECONDS:-15}"
jobs=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found; install clang and libclang-rt-14-dev (scripts/install_deps.sh does)"
  exit 77
fi
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' \
  > "$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  echo "fuzz: clang++ cannot build a libFuzzer target here (is libclang-rt-14-dev installed?)"
  exit 77
fi

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root/tests/fuzz" -B "$build" "${generator[@]}" "${launcher[@]}" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= >/dev/null
fi
target_args=()
for target in "${targets[@]}"; do target_args+=(--target "$target"); done
cmake --build "$build" -j "$(nproc)" "${target_args[@]}" >"$build/build.log" 2>&1 || {
  tail -40 "$build/build.log"
  echo "fuzz: build failed (full log: $build/build.log)"
  exit 1
}

if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd "$root/tests/fuzz" && ls ./*_fuzz.cpp | sed 's|^\./||; s|\.cpp$||')
fi

# Qt's own warnings (a broken preference file is reported on every input)
# would only slow the run down; the sanitizers report what matters.
export QT_LOGGING_RULES='*.debug=false;*.info=false;*.warning=false'
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$build/artifacts" "$build/logs"
failed=0
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  inputs=("$work" "$root/tests/fuzz/corpus/$target")
  # Saved crashes run once each, apart from the fuzzing: several are large on
  # purpose (the limits' worst cases) and would only slow the mutations down.
  regressions=()
  if [ -d "$root/tests/fuzz/regressions/$target" ]; then
    mapfile -t regressions < <(find "$root/tests/fuzz/regressions/$target" -type f | sort)
  fi
  if [ ${#regressions[@]} -gt 0 ] && ! "$build/$target" -timeout=60 -rss_limit_mb=2560 \
      "${regressions[@]}" >"$build/logs/$target.regressions.log" 2>&1; then
    failed=$((failed + 1))
    tail -60 "$build/logs/$target.regressions.log"
    echo "fuzz: $target FAILED on a saved regression input"
    continue
  fi
  log="$build/logs/$target.log"
  parallel=()
  if [ "$jobs" -gt 1 ]; then parallel=(-fork="$jobs"); fi
  if "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=8192 \
      "${parallel[@]}" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "${inputs[@]}" >"$log" 2>&1; then
    stats="$(grep -E '^stat::number_of_executed_units' "$log" | tail -1 | awk '{print $2}')"
    cov="$(grep -oE 'cov: [0-9]+' "$log" | tail -1)"
    echo "fuzz: $target passed (${#regressions[@]} saved inputs, ${stats:-?} runs, ${cov:-cov: ?}, ${seconds}s)"
  else
    failed=$((failed + 1))
    tail -60 "$log"
    echo "fuzz: $target FAILED; the input is in $build/artifacts/ (copy it to tests/fuzz/regressions/$target/)"
  fi
done
echo "fuzz: ${#targets[@]} targets, $failed failed"
[ "$failed" -eq 0 ]
