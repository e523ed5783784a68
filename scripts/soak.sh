#!/usr/bin/env bash
# Memory soak: one mirrorshot process renders frames for SECONDS (default 600)
# with a device reset every RESET_EVERY frames, and its resident memory is
# sampled every few seconds. Prints the samples' first, last and largest
# values; flat memory means no frame and no reset leaks.
#
#   scripts/soak.sh [SECONDS] [BUILD_DIR]     (environment: SOAK_SIZE, SOAK_THREADS, RESET_EVERY)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
build=${2:-build}
size=${SOAK_SIZE:-640x360}
threads=${SOAK_THREADS:-2}
every=${RESET_EVERY:-50}
shot=$build/tools/mirrorshot/mirrorshot
[[ -x $shot ]] || { echo "soak: build $shot first" >&2; exit 2; }
run=(--shape media/sphere.x --picture media/lake.jpg --size "$size" --threads "$threads"
     --reset-every "$every")

# How many frames fill the time: a short run gives the frame time.
ms=$("$shot" --bench 200 "${run[@]}" | awk '/^ms_per_frame:/ {print $2}')
frames=$(awk -v s="$seconds" -v ms="$ms" 'BEGIN { f = int(s * 1000 / (ms > 0 ? ms : 1)); print f < 1000 ? 1000 : f }')
echo "soak: $frames frames of $size, ${ms} ms each, a reset every $every frames"

log=$(mktemp)
"$shot" --bench "$frames" "${run[@]}" > "$log" &
pid=$!
samples=()
start=$(date +%s)
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [[ -n $rss ]] && samples+=("$(( $(date +%s) - start )) $rss")
  sleep 5
done
wait "$pid"
cat "$log"
rm -f "$log"
# The first sample is taken after start-up (picture, mesh and device made);
# one a minute is shown.
printf '%s\n' "${samples[@]}" | awk '
  NR == 2 { first = $2; t0 = $1 }
  NR % 12 == 2 { printf "rss_kib_at_%ds: %d\n", $1, $2 }
  { last = $2; t1 = $1; if ($2 > max) max = $2 }
  END { printf "rss_kib_start: %d (at %d s)\nrss_kib_end: %d (at %d s)\nrss_kib_max: %d\nsamples: %d\n",
               first, t0, last, t1, max, NR }'
