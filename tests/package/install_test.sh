#!/usr/bin/env bash
# Installs the package into a clean Debian 12 root and uses it from there.
#   install_test.sh PACKAGE_DIR
# A minimal Debian 12 (bookworm) is debootstrapped into a temporary folder;
# `apt-get install ./tandry-text_*.deb` there must resolve every dependency from
# Debian alone. Then, from /usr/bin inside that root: --version, list (62 rows),
# a transform, and the tray application started from the installed desktop
# entry's Exec line under a private Xvfb, which must dock its icon in a tray.
# Exits 77 (skipped) with the reason where this cannot run: not root, no
# debootstrap, no way to mount /proc, or the Debian mirror out of reach.
# TANDRY_DEBIAN_MIRROR picks another mirror (default http://deb.debian.org/debian).
set -euo pipefail
package_dir="$(cd "$1" && pwd)"
mirror="${TANDRY_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
app_id=app.tandrytext.TandryText

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

shopt -s nullglob
debs=("$package_dir"/tandry-text_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one tandry-text_*.deb in $package_dir, found ${#debs[@]}"
deb="${debs[0]}"

[ "$(id -u)" -eq 0 ] || skip "debootstrap and chroot need root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (scripts/install_deps.sh --test installs it)"
for tool in Xvfb trayer xwininfo; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install_deps.sh --test installs it)"
done
python3 - "$mirror" <<'EOF' || skip "the Debian mirror $mirror cannot be reached"
import sys, urllib.request
urllib.request.urlopen(sys.argv[1] + "/dists/bookworm/Release", timeout=20).read(1)
EOF

work="$(mktemp -d "${TMPDIR:-/tmp}/tandry-debian12.XXXXXX")"
root="$work/root"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if mountpoint -q "$root/proc" 2>/dev/null; then umount -l "$root/proc" || true; fi
  # Never follow anything out of the root while deleting it.
  if ! mountpoint -q "$root/proc" 2>/dev/null; then rm -rf --one-file-system -- "$work"; fi
}
trap cleanup EXIT

echo "debootstrap bookworm from $mirror"
start=$SECONDS
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
  tail -20 "$work/debootstrap.log" >&2
  if grep -qiE 'mknod|Operation not permitted|cannot create' "$work/debootstrap.log"; then
    skip "debootstrap cannot create a root here (no device nodes or chroot in this container)"
  fi
  fail "debootstrap failed"
fi
echo "  done in $((SECONDS - start)) s"
mount -t proc proc "$root/proc" 2>/dev/null || skip "cannot mount /proc inside the new root"

in_root() {
  # A sanitized build (the test suite packages its own build tree) runs without leak detection.
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive ASAN_OPTIONS=detect_leaks=0 "$@"
}

cp "$deb" "$root/tmp/"
start=$SECONDS
in_root apt-get update -q >/dev/null
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$work/apt.log" 2>&1 ||
  { tail -30 "$work/apt.log" >&2; fail "apt-get install could not install the package from Debian 12 alone"; }
echo "apt-get install: $(grep -c '^Setting up' "$work/apt.log") packages set up in $((SECONDS - start)) s"

[ -x "$root/usr/bin/tandry-text" ] || fail "/usr/bin/tandry-text is not installed"
for program in tandry-text tandry-text-cli; do
  [ -x "$root/usr/lib/tandry-text/$program" ] || fail "/usr/lib/tandry-text/$program is not installed"
done
in_root tandry-text --version
rows="$(in_root tandry-text list | wc -l)"
[ "$rows" -eq 62 ] || fail "tandry-text list printed $rows rows, expected 62"
echo "list: $rows rows"
snake="$(printf 'getUserProfile' | in_root tandry-text transform case.snake)"
[ "$snake" = "get_user_profile" ] || fail "case.snake gave '$snake'"
echo "transform case.snake: $snake"
# Run by the launcher itself, without the full program.
encoded="$(printf 'hello world' | in_root tandry-text transform encoding.base64_encode)"
[ "$encoded" = "aGVsbG8gd29ybGQ=" ] || fail "encoding.base64_encode gave '$encoded'"
echo "transform encoding.base64_encode: $encoded"

# The tray application, started as the application menu starts it.
entry="$root/usr/share/applications/$app_id.desktop"
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
wm_class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
exec 3<>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
display=":$(head -1 "$work/displayfd")"
# The X server's socket is also on the abstract namespace, which the chroot shares.
DISPLAY=$display trayer --edge bottom --align right --widthtype request --height 32 >/dev/null 2>&1 &
pids+=($!)
sleep 1
in_root sh -c "mkdir -p /tmp/run && chmod 700 /tmp/run"
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$display" \
  XDG_RUNTIME_DIR=/tmp/run ASAN_OPTIONS=detect_leaks=0 sh -c "exec $exec_line" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
# Docked once trayer has reparented a small window of the application's class.
docked=""
for _ in $(seq 300); do
  if DISPLAY=$display xwininfo -root -tree 2>/dev/null |
    grep -qE "\(\"[^\"]*\" \"$wm_class\"\)  [1-3][0-9]x[1-3][0-9]\+0\+0"; then
    docked=1
    break
  fi
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$docked" ]; then
  cat "$work/app.log" >&2
  fail "no tray icon of class $wm_class docked within 30 s of starting '$exec_line'"
fi
echo "tray icon of class $wm_class docked (started with Exec=$exec_line)"
