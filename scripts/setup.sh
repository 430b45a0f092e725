#!/usr/bin/env bash
# Installs the Debian packages tamb needs to build and run; with the argument "test", those the
# tests need too. Idempotent: packages already present are skipped, and the package lists are
# refreshed only when something must be installed.
set -euo pipefail

# To build and run tamb.
run_packages=(
  cmake ninja-build g++ pkg-config
  nlohmann-json3-dev
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 qt6-wayland
  libx11-dev libxss-dev libxcb1-dev
)

# To build and run the tests, the benchmarks, the sanitizer build and the fuzz targets.
test_packages=(
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libglib2.0-bin gnome-settings-daemon-common mate-power-manager-common
  lua5.4 lua-dkjson
  dbus dbus-daemon python3 python3-dbusmock
  xdg-desktop-portal xdg-desktop-portal-gtk
  xvfb
  openbox tint2 xfce4-panel xfconf mate-panel librsvg2-common xdotool imagemagick x11-utils x11-xserver-utils
  fonts-inter fonts-wqy-microhei
)

packages=("${run_packages[@]}")
case "${1:-}" in
  "") ;;
  test) packages+=("${test_packages[@]}") ;;
  *) echo "usage: $0 [test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  # sudo resets the environment, so the frontend is passed on its command line.
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
