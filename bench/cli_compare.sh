#!/usr/bin/env bash
# End-to-end comparison on 10 MB inputs through the command line, side by side
# with the usual Unix tools. Usage: bench/cli_compare.sh [path/to/tandry-text]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build-release/src/tandry-text}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 10 MB of JSON, of mixed text lines, and of mixed text for Base64.
python3 - "$work" <<'PY'
import json, random, sys
random.seed(7)
d = sys.argv[1]
items, size = [], 0
while size < 10 * 1024 * 1024:
    o = {"id": len(items), "name": f"item {len(items)}", "price": len(items) + 0.25,
         "tags": ["a", "b"], "ok": True, "note": None}
    items.append(o); size += len(json.dumps(o, separators=(",", ":"))) + 1
open(f"{d}/in.json", "w").write(json.dumps(items, separators=(",", ":")))
words = ["apple", "Banana", "cherry", "Date", "elder", "fig", "Grape", "kiwi", "Lemon", "mango", "café", "Zebra"]
lines, size = [], 0
while size < 10 * 1024 * 1024:
    l = " ".join(random.choice(words) for _ in range(random.randint(1, 12)))
    lines.append(l); size += len(l.encode()) + 1
open(f"{d}/in.txt", "w").write("\n".join(lines))
PY

best() { # best wall time of 3 runs, in seconds
  local b=999
  for _ in 1 2 3; do
    local s e t
    s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc -l); if (( $(echo "$t < $b" | bc -l) )); then b=$t; fi
  done
  printf '%.3f' "$b"
}

json_ours=$(best sh -c "'$cli' transform dev.json_format < '$work/in.json'")
json_jq=$(best sh -c "jq . < '$work/in.json'")
b64_ours=$(best sh -c "'$cli' transform encoding.base64_encode < '$work/in.txt'")
b64_ref=$(best sh -c "base64 -w0 < '$work/in.txt'")
sort_ours=$(best sh -c "'$cli' transform format.sort_lines < '$work/in.txt'")
sort_ref=$(best sh -c "LC_ALL=C sort -f < '$work/in.txt'")

printf '%-28s %10s %10s\n' "10 MB input" "tandry" "reference"
printf '%-28s %9ss %9ss  (jq .)\n' "JSON Format" "$json_ours" "$json_jq"
printf '%-28s %9ss %9ss  (base64 -w0)\n' "Base64 Encode" "$b64_ours" "$b64_ref"
printf '%-28s %9ss %9ss  (LC_ALL=C sort -f)\n' "Sort Lines A-Z" "$sort_ours" "$sort_ref"
