#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (every library
# instrumented for coverage and both sanitizers) and, given a target, runs it.
#
#   scripts/fuzz.sh build                      build every target
#   scripts/fuzz.sh replay                     replay every corpus and crash folder once
#   scripts/fuzz.sh TARGET SECONDS [ARGS...]   fuzz one target (e.g. fuzz_xfile) for a while
#
# New inputs go to $VX_FUZZ_WORK/TARGET (default build-fuzz/work), never into the
# repository's seed corpus; crashing inputs are written there as crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-fuzz
jobs=${VX_FUZZ_BUILD_JOBS:-$(nproc)}

build() {
  local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  cmake --build "$dir" -j "$jobs" --target fuzz_targets
}

case "${1:-}" in
  build)
    build
    ;;
  replay)
    build
    ctest --test-dir "$dir" -L fuzz --output-on-failure -j "$jobs"
    ;;
  fuzz_*)
    target=$1
    seconds=${2:?how many seconds}
    shift 2
    build
    name=${target#fuzz_}
    work=${VX_FUZZ_WORK:-$dir/work}/$name
    mkdir -p "$work/corpus" "$work/artifacts"
    dict=()
    [[ -f fuzz/$name.dict ]] && dict=(-dict="fuzz/$name.dict")
    exec "$dir/fuzz/targets/$target" -max_total_time="$seconds" -workers=1 -jobs=1 \
      -rss_limit_mb=2048 -timeout=10 -max_len="${VX_FUZZ_MAX_LEN:-65536}" \
      -artifact_prefix="$work/artifacts/" -print_final_stats=1 "${dict[@]}" "$@" \
      "$work/corpus" "fuzz/corpus/$name" "fuzz/crashes/$name"
    ;;
  *)
    sed -n '2,11p' "$0"
    exit 2
    ;;
esac
