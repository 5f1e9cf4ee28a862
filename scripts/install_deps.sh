#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
  qtkeychain-qt6-dev libsecret-1-0 qcoro-qt6-dev nlohmann-json3-dev
  libx11-dev libxtst-dev libxfixes-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  sqlite3 jq coreutils
  dbus gnome-keyring libsecret-tools
  qt6-qpa-plugins fonts-inter
  xvfb xdotool openbox trayer dbus-x11 xclip x11-utils mousepad imagemagick
  g++-mingw-w64-x86-64
)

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
