#!/usr/bin/env bash
# Syntax-checks the Windows-only sources with the mingw-w64 cross compiler, so
# that the Win32 code is verified on every Linux build. Files that reach a Qt
# header (directly or through the project's own headers) are left out: the
# cross toolchain has no Qt. Skips when the compiler is not installed.
set -u

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
compiler="${MINGW_CXX:-x86_64-w64-mingw32-g++}"

if ! command -v "$compiler" >/dev/null 2>&1; then
    echo "windows sources: $compiler not found, skipping the check"
    exit 0
fi

declare -A verdict=()

# Answers 0 when the file, or a project header it includes, includes Qt.
reaches_qt() {
    local file="$1"
    if [[ -n "${verdict[$file]:-}" ]]; then
        [[ "${verdict[$file]}" == qt ]]
        return
    fi
    verdict[$file]=plain # breaks include cycles
    if grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
        verdict[$file]=qt
        return 0
    fi
    local header
    while IFS= read -r header; do
        local path="$root/src/$header"
        [[ -f "$path" ]] || path="$(dirname "$file")/$header"
        if [[ -f "$path" ]] && reaches_qt "$path"; then
            verdict[$file]=qt
            return 0
        fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
    return 1
}

shopt -s nullglob
sources=("$root"/src/platform/windows/*.cpp)
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# The compiles run side by side (windows.h dominates each one); results are
# reported in file order afterwards.
declare -a pids=() names=()
for source in "${sources[@]}"; do
    relative="${source#"$root"/}"
    if reaches_qt "$source"; then
        echo "skip  $relative (uses Qt)"
        continue
    fi
    index=${#names[@]}
    names+=("$relative")
    "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -I "$root/src" "$source" >"$logs/$index.log" 2>&1 &
    pids+=($!)
done

failed=0
for index in "${!pids[@]}"; do
    if wait "${pids[$index]}"; then
        echo "ok    ${names[$index]}"
    else
        echo "FAIL  ${names[$index]}"
        cat "$logs/$index.log"
        failed=$((failed + 1))
    fi
done

echo "windows sources: ${#names[@]} checked, $failed failed"
[[ $failed -eq 0 ]]
