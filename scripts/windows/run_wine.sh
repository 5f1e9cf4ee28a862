#!/usr/bin/env bash
# Runs the cross-built build-windows/src/tandry-text.exe under Wine, with the
# toolchain's Qt, QtKeychain and QCoro DLLs, its Qt plugins and the mingw
# runtime found from where they were built (no installer needed):
#   scripts/windows/run_wine.sh [tandry-text arguments...]
# Standard input and output pass through, so the command line works as usual:
#   echo "hello world" | scripts/windows/run_wine.sh transform case.snake
# The Wine prefix lives in the toolchain cache (made on first use). Set
# DISPLAY (for example to an Xvfb server) before starting the tray application.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
exe="$root/build-windows/src/tandry-text.exe"
prefix="$("$root/scripts/windows/toolchain.sh" --prefix)"

if ! command -v wine >/dev/null 2>&1; then
    echo "run_wine: wine is not installed (apt-get install wine wine64)" >&2
    exit 1
fi
if [[ ! -f "$exe" ]]; then
    echo "run_wine: $exe is missing; run scripts/windows/build.sh first" >&2
    exit 1
fi

export WINEPREFIX="${WINEPREFIX:-$(dirname "$prefix")/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko download prompts when the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [[ ! -d "$WINEPREFIX/drive_c" ]]; then
    wine wineboot -i >/dev/null 2>&1
fi

windows_path() {
    winepath -w "$1" 2>/dev/null
}
runtime="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
WINEPATH="$(windows_path "$prefix/bin");$(windows_path "$runtime");$(windows_path /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
QT_PLUGIN_PATH="$(windows_path "$prefix/plugins")"
export QT_PLUGIN_PATH

exec wine "$exe" "$@"
