#!/usr/bin/env bash
# Builds tandry-text.exe and its installer from this tree (scripts/windows/
# installer.sh) for the Windows tests that follow. Exits 77 (skipped) with the
# reason where the Windows toolchain was never built on this machine, or Wine,
# NSIS or the X tools the tests use are missing; it never starts the
# toolchain build itself (that takes about an hour).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

reason="$(python3 - "$root" <<'PY'
import sys
sys.path.insert(0, sys.argv[1] + "/tests/windows")
from wine_session import toolchain_ready
print(toolchain_ready() or "")
PY
)"
if [[ -n "$reason" ]]; then
    echo "SKIPPED: $reason"
    exit 77
fi

started=$SECONDS
nice -n 10 "$root/scripts/windows/installer.sh"
echo "exe and installer built in $((SECONDS - started)) s"
