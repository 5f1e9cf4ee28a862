#!/usr/bin/env bash
# Measures the tray application on a private X11 desktop: cold start to the
# tray icon, idle resident memory, the capture path of the palette hotkey
# (hotkey -> captured text -> palette on screen) and the full-window editor
# (request -> on screen), as logged by the app itself.
#
# Usage: bench/desktop_perf.sh [path/to/tandry-text]   (default: build-release/src/tandry-text)
# Needs: Xvfb openbox trayer mousepad xdotool (installed by scripts/install_deps.sh).
set -euo pipefail

APP=${1:-build-release/src/tandry-text}
[ -x "$APP" ] || { echo "no executable at $APP (run ./run.sh --version or pass a path)" >&2; exit 2; }
APP=$(realpath "$APP")

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
exec 3<> "$WORK/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & PIDS+=($!)
for _ in $(seq 100); do [ -s "$WORK/displayfd" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$WORK/displayfd")
eval "$(dbus-launch --sh-syntax)"; PIDS+=("$DBUS_SESSION_BUS_PID")
openbox >/dev/null 2>&1 & PIDS+=($!)
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true --SetPartialStrut true \
  >/dev/null 2>&1 & PIDS+=($!)
printf 'measure me' > "$WORK/note.txt"
mousepad "$WORK/note.txt" >/dev/null 2>&1 & PIDS+=($!)
for _ in $(seq 200); do xdotool search --onlyvisible --class mousepad >/dev/null 2>&1 && break; sleep 0.05; done
sleep 1

# Warm the file cache once so "cold" means a fresh process, not a cold disk.
QT_LOGGING_RULES="*=false" timeout 5 "$APP" --version >/dev/null

start_ns=$(date +%s%N)
QT_LOGGING_RULES="tandry.startup.info=true;tandry.perf.debug=true" "$APP" --autostart > "$WORK/app.log" 2>&1 &
APP_PID=$!; PIDS+=($APP_PID)
# The icon is docked once trayer has reparented it (a ~22x30 child of its panel).
until tree=$(xwininfo -root -tree 2>/dev/null) && grep -q '("tandry-text" "tandry-text")  [1-3][0-9]x[1-3][0-9]+0+0' <<<"$tree"; do
  sleep 0.005
done
icon_ns=$(date +%s%N)
echo "cold start to tray icon on screen: $(( (icon_ns - start_ns) / 1000000 )) ms (polled every 5 ms)"
grep -o 'started in [0-9]* ms' "$WORK/app.log" | sed 's/^/  app log: /'

sleep 5
echo "idle resident memory: $(awk '/VmRSS/ {printf "%.1f MB", $2/1024}' /proc/$APP_PID/status)"

W=$(xdotool search --onlyvisible --class mousepad | head -1)
for _ in 1 2 3 4 5; do
  xdotool windowactivate --sync "$W"; xdotool key ctrl+a; sleep 0.3
  xdotool key ctrl+shift+comma; sleep 0.8
  # Hide the palette again with the window manager's close (it only hides).
  P=$(xdotool search --onlyvisible --class '^tandry-text$' | while read -r w; do
        xwininfo -id "$w" | grep -q 'Width: 550' && echo "$w"; done | head -1)
  if [ -n "$P" ]; then xdotool windowactivate --sync "$P" key alt+F4; fi
  sleep 0.3
done
echo "capture path (from the app's log):"
grep -E 'captured text|palette on screen' "$WORK/app.log" | sed 's/^/  /'

# The full-window editor: a second start asks the running one to show it;
# hide it again (close only hides) and repeat.
for _ in 1 2 3 4 5; do
  QT_LOGGING_RULES="*=false" "$APP" >/dev/null 2>&1 || true
  sleep 0.8
  E=$(xdotool search --onlyvisible --class '^tandry-text$' | while read -r w; do
        xwininfo -id "$w" | grep -q 'Width: 1000' && echo "$w"; done | head -1 || true)
  if [ -n "$E" ]; then xdotool windowactivate --sync "$E" key alt+F4; fi
  sleep 0.3
done
echo "editor (from the app's log):"
grep -E 'editor on screen' "$WORK/app.log" | sed 's/^/  /' || true
echo "resident memory with the editor built and shown once: $(awk '/VmRSS/ {printf "%.1f MB", $2/1024}' /proc/$APP_PID/status)"
