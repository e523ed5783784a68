#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the programs need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libsdl2-dev libgtk-3-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  xvfb xauth x11-utils xfonts-base xdotool imagemagick netpbm libjpeg-turbo-progs
  libassimp-dev libgles-dev
  xscreensaver
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
