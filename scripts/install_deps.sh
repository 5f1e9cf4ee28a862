#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
#   install_deps.sh          what building and running the program needs
#   install_deps.sh --test   that, plus what the test suite needs (the package checks included)
#   install_deps.sh --package  that, plus what building the Debian package needs
# Everything it prints goes to standard error, so that `./run.sh transform …`
# writes nothing but the transform's result to standard output.
set -euo pipefail
exec 1>&2

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config python3
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-qpa-plugins qt6-wayland
  qtkeychain-qt6-dev libsecret-1-0 qcoro-qt6-dev nlohmann-json3-dev
  libx11-dev libxtst-dev libxfixes-dev libxcb1-dev fonts-inter
  libwayland-dev libxkbcommon-dev xkb-data
  dbus gnome-keyring
)

TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  sqlite3 jq coreutils libsecret-tools time
  xvfb xdotool openbox trayer dbus-x11 xclip x11-utils mousepad imagemagick xterm lxterminal
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  sway xwayland foot grim wl-clipboard wtype
  gnome-settings-daemon-common
  g++-mingw-w64-x86-64
  clang libclang-rt-14-dev clang-format
  debhelper dpkg-dev lintian desktop-file-utils appstream man-db zsh fish debootstrap
)

PACKAGE_PACKAGES=(
  debhelper dpkg-dev
)

case "${1:-}" in
  --test) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
  --package) PACKAGES+=("${PACKAGE_PACKAGES[@]}") ;;
esac

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
