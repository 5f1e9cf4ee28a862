#!/usr/bin/env bash
# Builds the Debian package tandry-text from this tree and leaves the .deb in dist/.
#   scripts/package.sh [--out DIR] [--prebuilt BUILD_DIR]
#     --out DIR             where the .deb goes (default: dist/ in the tree)
#     --prebuilt BUILD_DIR  package that already built tree (configured from this
#                           checkout) instead of compiling again; the test suite
#                           packages the build it has just tested this way
# The package is built with `dpkg-buildpackage -us -uc -b` in a copy of the tree,
# so the checkout stays clean. Missing build dependencies are installed first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/dist"
prebuilt=""
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="$2"; shift 2 ;;
    --prebuilt) prebuilt="$(cd "$2" && pwd)"; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "package.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done

"$root/scripts/install_deps.sh" --package

version="$(sed -n 's/^project(tandry_text VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
if [ -z "$version" ]; then
  echo "package.sh: no version in CMakeLists.txt's project()" >&2
  exit 1
fi

# The copy lives at the same place on every run: the compile commands name
# that folder (Debian's flags map it to "." in the debug information), so the
# compiler cache hits only when it stays put.
mkdir -p "$out"
work="$(cd "$out" && pwd)/.package-build"
rm -rf -- "$work"
trap 'rm -rf -- "$work"' EXIT
src="$work/tandry-text-$version"
mkdir -p "$src"

# The copy holds what git tracks (with its uncommitted changes) and new files
# git does not ignore; build folders and dist/ stay behind.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    tar -C "$root" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$src" -xf -
else
  tar -C "$root" --exclude='./build*' --exclude=./dist --exclude=./.git -cf - . | tar -C "$src" -xf -
fi

# CMakeLists.txt holds the version. A version the changelog has no entry for
# yet gets one in the copy, so a version bump never needs a second edit.
changelog="$src/debian/changelog"
if [ "$(dpkg-parsechangelog -l "$changelog" -S Version)" != "$version" ]; then
  maintainer="$(sed -n 's/^Maintainer: //p' "$src/debian/control")"
  {
    printf 'tandry-text (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n\n' \
      "$version" "$version" "$maintainer" "$(date -R)"
    cat "$changelog"
  } >"$changelog.new"
  mv "$changelog.new" "$changelog"
  echo "package.sh: debian/changelog had no entry for $version; the package carries one" >&2
fi

# debhelper gives the build a private HOME; keep the compiler cache the user's own.
if command -v ccache >/dev/null 2>&1 && [ -z "${CCACHE_DIR:-}" ]; then
  CCACHE_DIR="$(ccache -k cache_dir)"
  export CCACHE_DIR
fi
DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }noautodbgsym parallel=$(nproc)"
export DEB_BUILD_OPTIONS
(cd "$src" && TANDRY_PREBUILT_DIR="$prebuilt" dpkg-buildpackage -us -uc -b)

rm -f "$out"/tandry-text_*.deb
cp "$work"/tandry-text_"$version"_*.deb "$out"/
ls "$out"/tandry-text_"$version"_*.deb
