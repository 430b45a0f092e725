#!/usr/bin/env bash
# Installs every Debian package tamb needs to build, run and test. Idempotent: packages already
# present are skipped, and the package lists are refreshed only when something must be installed.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 qt6-wayland
  libx11-dev libxss-dev libxcb1-dev
  lua5.4 lua-dkjson
  dbus dbus-daemon python3 python3-dbusmock
  xdg-desktop-portal xdg-desktop-portal-gtk
  xvfb
  openbox tint2 xfce4-panel xfconf librsvg2-common xdotool imagemagick x11-utils
  fonts-inter
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
