#!/usr/bin/env bash
# Runs every performance comparison side by side in one session and prints
# the table that README.md keeps: the reference device beside Mesa's llvmpipe
# (same mesh, picture, matrices, 1920x1080), start-up beside djpeg, .x loading
# beside Assimp, and the screensaver's steady-state processor use.
#   scripts/bench.sh [FRAMES] [REPEATS]      (defaults 60 and 3)
# Peers that are not installed are skipped with a note.
set -uo pipefail
cd "$(dirname "$0")/.."
frames=${1:-60}
repeats=${2:-3}
build=${BUILD:-build}
cores=$(nproc)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$cores" >/dev/null || { echo "build failed" >&2; exit 1; }

shot="$build/tools/mirrorshot/mirrorshot"
peer="$build/bench/llvmpipe/llvmpipe_bench"
work="$build/bench-media"
mkdir -p "$work"
"$build/bench/meshload/write_grid" 224 binary "$work/grid100k.x"
pic256=""
if command -v convert >/dev/null; then
  convert media/lake.jpg -resize '256x256!' -quality 90 "$work/lake256.jpg" && pic256="$work/lake256.jpg"
fi

median() { sort -g | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]; else print "nan"}'; }
field() { awk -v k="$1:" '$1==k {print $2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a+0 > 0 && b+0 > 0) printf "%.2f", a / b; else print "-"}'; }

rows=()
row() { rows+=("| $1 | $2 | $3 | $4 | $cores |"); }

echo "load before: $(uptime | sed 's/.*load average: //')" >&2

# Frames: ours and the peer's, alternating, REPEATS times; the median of the runs' medians.
frame_pair() {  # label shape picture threads
  local label=$1 shape=$2 picture=$3 threads=$4 ours=() theirs=()
  for ((r = 0; r < repeats; ++r)); do
    ours+=("$("$shot" --bench "$frames" --shape "$shape" --picture "$picture" --size 1920x1080 \
      --threads "$threads" | field ms_per_frame)")
    if [ -x "$peer" ]; then
      theirs+=("$(LP_NUM_THREADS=$threads "$peer" --frames "$frames" --shape "$shape" \
        --picture "$picture" --size 1920x1080 2>/dev/null | field ms_per_frame)")
    fi
  done
  local a b
  a=$(printf '%s\n' "${ours[@]}" | median)
  b=$( ((${#theirs[@]})) && printf '%s\n' "${theirs[@]}" | median || echo "-")
  local fps
  fps=$(awk -v a="$a" 'BEGIN {printf "%.0f", 1000 / a}')
  row "$label, $threads thread(s): ms per frame (fps); target ≤ 0.25 of llvmpipe" \
    "$a ($fps fps)" "$b" "$(ratio "$a" "$b")"
}

scenes=("sphere.x, lake.jpg 1024x768|media/sphere.x|media/lake.jpg")
[ -n "$pic256" ] && scenes+=("sphere.x, 256x256 picture|media/sphere.x|$pic256")
scenes+=("oval.x|media/oval.x|media/lake.jpg" "ripple.x|media/ripple.x|media/lake.jpg"
  "wobble.x|media/wobble.x|media/lake.jpg")
for s in "${scenes[@]}"; do
  IFS='|' read -r label shape picture <<<"$s"
  for t in 1 2 "$cores"; do frame_pair "$label" "$shape" "$picture" "$t"; done
done
frame_pair "100,352-triangle grid" "$work/grid100k.x" media/lake.jpg 2

# Start-up to the first frame beside djpeg on the same picture.
startup=$("$build/bench/startup/startup_bench" --mirrorshot "$shot" --runs 11 --shape oval.x \
  --shape sphere.x)
decode=$(echo "$startup" | field djpeg_decode_ms)
pstart=$(echo "$startup" | field mirrorshot_start_ms)
for shape in oval.x sphere.x; do
  first=$(echo "$startup" | awk -v s="$shape" '$1==s && $2=="first_frame_ms:" {print $3}')
  net=$(echo "$startup" | awk -v s="$shape" '$1==s && $2=="net_ms:" {print $3}')
  row "start-up to first frame ($shape, lake.jpg, 1280x720), less process start ($pstart ms); target ≤ 1.5 x djpeg" \
    "$net ms ($first ms whole)" "djpeg decode $decode ms" "$(ratio "$net" "$decode")"
done

# .x loading beside Assimp: ratio = Assimp / ours (target ≥ 3).
if [ -x "$build/bench/assimp/assimp_bench" ]; then
  while read -r name tris ours theirs r; do
    row "load $name ($tris triangles), ms; target Assimp ≥ 3 x ours" "$ours" "$theirs" "$r"
  done < <("$build/bench/assimp/assimp_bench" --runs 15 | tail -n +2)
else
  row "load .x beside Assimp" "-" "Assimp not installed" "-"
fi

# Steady state of the screensaver under Xvfb at 1280x720, 60 Hz (scripts/steady.sh).
steady() {  # device
  local line
  line=$(BUILD=$build scripts/steady.sh "$1" 10 2>/dev/null) || { echo "-"; return; }
  echo "$line" >&2
  echo "$line" | awk '{print $3}'
}
row "mirrorsaver /s, 1280x720 under Xvfb, reference device: cores used; target < 0.5" "$(steady ref)" "-" "-"
row "mirrorsaver /s, 1280x720 under Xvfb, hardware device: cores used; target ≈ 0" "$(steady hal)" "-" "-"

echo "load after: $(uptime | sed 's/.*load average: //')" >&2
echo "| what | ours | peer, same run | ratio | cores |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
