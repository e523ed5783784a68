#!/usr/bin/env bash
# The screensaver's steady-state processor use: `mirrorsaver /s` on the sample
# settings (media/sphere.x, media/lake.jpg) full screen on a virtual X server
# of its own (Xvfb, 1280x720, which reports 60 Hz), measured from /proc over
# SECONDS once it has run for 3 seconds.
#   scripts/steady.sh [DEVICE [SECONDS [PROGRAM]]]    (ref or hal; defaults ref, 10, build/)
# Prints one line: cores used by the program (user + system), its user and
# system parts, the X server's own cores, the program's thread count and the
# machine's load average. Give PROGRAM to compare builds side by side.
# With STEADY_FPS=1 (root, perf) it also counts the frames shown, by uprobes
# on SDL's presenting calls that it adds and removes (a frame the window
# already shows is not counted).
set -uo pipefail
cd "$(dirname "$0")/.."
device=${1:-ref}
seconds=${2:-10}
saver=${3:-${BUILD:-build}/shell/program/mirrorsaver}
[ -x "$saver" ] || { echo "no program at $saver" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

home=$(mktemp -d)
xvfb="" pid=""
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$home"
}
trap finish EXIT
mkdir -p "$home/vexarel"
printf '["HKEY_CLASSES_ROOT\\\\Vexarel"]\n"PictureFileName"=sz:"%s"\n"MirrorShapeName"=sz:"%s"\n' \
  "$PWD/media/lake.jpg" "$PWD/media/sphere.x" >"$home/vexarel/registry"
# A display number of its own: the server picks a free one and reports it.
fifo="$home/displayfd"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
display=""
read -r -t 10 display <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display" XDG_CONFIG_HOME=$home VEXAREL_DEVICE=$device "$saver" /s >/dev/null 2>&1 &
pid=$!
sleep 3
cpu_times() { awk '{print $14, $15}' "/proc/$1/stat" 2>/dev/null; }
read -r u0 s0 < <(cpu_times "$pid") || { echo "the program ended early" >&2; exit 1; }
read -r xu0 xs0 < <(cpu_times "$xvfb")
fps=""
if [ "${STEADY_FPS:-0}" = 1 ]; then
  sdl=$(awk '$NF ~ /libSDL2-2\.0\.so/ {print $NF; exit}' "/proc/$pid/maps")
  added=() events=()
  for f in SDL_UpdateWindowSurface SDL_UpdateWindowSurfaceRects SDL_GL_SwapWindow SDL_RenderPresent; do
    events+=("probe_libSDL2:$f")
    perf probe -l 2>/dev/null | grep -q "probe_libSDL2:$f " && continue
    perf probe -q -x "$sdl" -a "$f" 2>/dev/null && added+=("probe_libSDL2:$f")
  done
  fps=$(perf stat -x, -e "$(IFS=,; echo "${events[*]}")" \
    -p "$pid" -- sleep "$seconds" 2>&1 | awk -F, -v t="$seconds" '$1 ~ /^[0-9]+$/ {n += $1} END {printf "%.1f", n / t}')
  for e in "${added[@]}"; do perf probe -q -d "$e" 2>/dev/null; done
else
  sleep "$seconds"
fi
read -r u1 s1 < <(cpu_times "$pid") || { echo "the program ended early" >&2; exit 1; }
read -r xu1 xs1 < <(cpu_times "$xvfb")
threads=$(ls "/proc/$pid/task" | wc -l)
load=$(cut -d' ' -f1-3 /proc/loadavg)
awk -v u0="$u0" -v u1="$u1" -v s0="$s0" -v s1="$s1" -v xu0="$xu0" -v xu1="$xu1" -v xs0="$xs0" \
  -v xs1="$xs1" -v k="$(getconf CLK_TCK)" -v t="$seconds" -v d="$device" -v n="$threads" \
  -v load="$load" -v fps="$fps" 'BEGIN {
    c = (u1 - u0 + s1 - s0) / k / t
    frames = fps > 0 ? sprintf(", %.1f frames/s, %.1f ms of processor a frame", fps, 1000 * c / fps) : ""
    printf "%s: cores %.2f (user %.2f, system %.2f), Xvfb %.2f, threads %d%s, load %s\n", d,
      c, (u1 - u0) / k / t, (s1 - s0) / k / t,
      (xu1 - xu0 + xs1 - xs0) / k / t, n, frames, load }'
