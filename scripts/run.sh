#!/usr/bin/env bash
# Builds mirrorsaver and shows it full screen on the sample media. Settings the
# user chose are kept; where none are stored, the sample shape and picture are
# stored first, as the configuration dialog would. Without a display it runs on
# a virtual one (Xvfb) for a few seconds, saves a screenshot, ends it with a key
# press and says where the screenshot is. Arguments replace /s.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target mirrorsaver saversettings
build/tools/saversettings/saversettings --if-unset --shape "$root/media/oval.x" \
  --picture "$root/media/lake.jpg"
# Bare names such as "ripple.x" are found in the sample media folder too.
export XDG_CONFIG_DIRS="$root/build/etc/xdg:${XDG_CONFIG_DIRS:-/etc/xdg}"

[ $# -gt 0 ] || set -- /s
if [ -n "${WAYLAND_DISPLAY:-}" ] || { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  exec build/shell/program/mirrorsaver "$@"
fi

shot="$root/build/screensaver.png"
echo "No display here: the screensaver runs on a virtual display for a few seconds."
scripts/with-display.sh bash -c '
  build/shell/program/mirrorsaver "$@" & saver=$!
  sleep 5
  import -window root "'"$shot"'"
  xdotool key space
  wait $saver' run "$@"
echo "Screenshot of the screensaver: $shot"
