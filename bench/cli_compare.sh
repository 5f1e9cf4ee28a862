#!/usr/bin/env bash
# End-to-end figures of the command line on 10 MB inputs: wall time (median of
# paired runs against the usual Unix tool where there is one) and peak
# resident memory (GNU time's "maximum resident set size"), as a multiple of
# the input. Usage: bench/cli_compare.sh [path/to/tandry-text] [runs]
# Needs python3 and GNU time (/usr/bin/time); jq for the JSON reference.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build-release/src/tandry-text}"
runs="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 10 MiB each: JSON, mixed text lines (with some non-ASCII), Base64 of the
# text, percent-encoded text, a CSV table.
python3 - "$work" <<'PY'
import base64, json, random, sys, urllib.parse
random.seed(7)
d = sys.argv[1]
target = 10 * 1024 * 1024
items, size = [], 0
while size < target:
    o = {"id": len(items), "name": f"item {len(items)}", "price": len(items) + 0.25,
         "tags": ["a", "b"], "ok": True, "note": None}
    items.append(o); size += len(json.dumps(o, separators=(",", ":"))) + 1
open(f"{d}/in.json", "w").write(json.dumps(items, separators=(",", ":")))
words = ["apple", "Banana", "cherry", "Date", "elder", "fig", "Grape", "kiwi", "Lemon", "mango", "café", "Zebra"]
lines, size = [], 0
while size < target:
    l = " ".join(random.choice(words) for _ in range(random.randint(1, 12)))
    lines.append(l); size += len(l.encode()) + 1
text = "\n".join(lines)
open(f"{d}/in.txt", "w").write(text)
raw = text.encode()
open(f"{d}/in.b64", "wb").write(base64.b64encode(raw)[:target // 4 * 4])
open(f"{d}/in.url", "w").write(urllib.parse.quote(text, safe="")[:target].rstrip("%0123456789ABCDEF"))
rows, size = ["id,name,city,score"], 0
while size < target:
    r = f"{len(rows)},{random.choice(words)},{random.choice(words)},{random.randint(0, 999)}"
    rows.append(r); size += len(r) + 1
open(f"{d}/in.csv", "w").write("\n".join(rows))
PY

# median of a list of numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure FILE CMD...: runs CMD with FILE as standard input `runs` times after
# one warm-up; prints "seconds peak-KiB" (medians).
measure() {
  local input="$1"; shift
  "$@" < "$input" > /dev/null 2>&1 || true
  local times=() peaks=()
  for _ in $(seq "$runs"); do
    local line start end
    start=$EPOCHREALTIME
    /usr/bin/time -o "$work/time" -f '%M' "$@" < "$input" > /dev/null 2>/dev/null || true
    end=$EPOCHREALTIME
    line=$(tail -n 1 "$work/time")
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }')"); peaks+=("$line")
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | median)" "$(printf '%s\n' "${peaks[@]}" | median)"
}

# paired RUNS: alternates ours and the reference, prints the median ratio of wall times.
paired_ratio() {
  local input="$1" ours="$2" ref="$3"
  local ratios=()
  for _ in $(seq "$runs"); do
    local start a b
    start=$EPOCHREALTIME
    sh -c "$ours" < "$input" > /dev/null 2>/dev/null || true
    a=$(awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { print e - s }')
    start=$EPOCHREALTIME
    sh -c "$ref" < "$input" > /dev/null 2>/dev/null || true
    b=$(awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { print e - s }')
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')")
  done
  printf '%s\n' "${ratios[@]}" | median
}

printf '%-32s %-9s %9s %10s %8s   %s\n' "10 MiB input" "kind" "time (s)" "peak (MB)" "x input" "reference"
row() { # row ID INPUT KIND [REFERENCE COMMAND]
  local id="$1" input="$2" kind="$3" ref="${4:-}"
  local size result secs peak ratio refnote=""
  size=$(stat -c %s "$input")
  result=$(measure "$input" "$cli" transform "$id")
  secs="${result% *}"; peak="${result#* }"
  ratio=$(awk -v p="$peak" -v s="$size" 'BEGIN { printf "%.1f", p * 1024 / s }')
  if [ -n "$ref" ]; then
    local refresult
    refresult=$(measure "$input" sh -c "$ref")
    refnote="${refresult% *} s ($ref)"
  fi
  printf '%-32s %-9s %9.3f %10.1f %8s   %s\n' "$id" "$kind" "$secs" "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')" "$ratio" "$refnote"
}

row encoding.base64_encode "$work/in.txt" streamed "base64 -w0"
row encoding.base64_decode "$work/in.b64" streamed "base64 -d"
row encoding.url_encode "$work/in.txt" streamed
row encoding.url_decode "$work/in.url" streamed
row encoding.html_encode "$work/in.txt" streamed
row encoding.json_escape "$work/in.txt" streamed
row case.upper "$work/in.txt" streamed "tr a-z A-Z"
row case.lower "$work/in.txt" streamed
row format.trim "$work/in.txt" streamed
row format.add_line_numbers "$work/in.txt" streamed "nl -ba"
row dev.count "$work/in.txt" streamed "wc -mwl"
row dev.json_format "$work/in.json" held "jq ."
row dev.json_minify "$work/in.json" held "jq -c ."
row format.sort_lines "$work/in.txt" held "LC_ALL=C sort -f"
row format.dedupe_lines "$work/in.txt" held
row case.title "$work/in.txt" held
row dev.csv_to_json "$work/in.csv" held
row markdown.strip "$work/in.txt" held

echo
echo "Base64 Encode / base64 -w0, paired runs, median ratio: $(paired_ratio "$work/in.txt" "'$cli' transform encoding.base64_encode" "base64 -w0")"
echo "Goals: Base64 Encode at most 1x base64 -w0; streamed peak at most 3x the input; held at most 5x."
