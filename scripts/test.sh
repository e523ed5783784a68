#!/usr/bin/env bash
# Builds everything twice (plain, and with AddressSanitizer + UBSan) and runs
# every test in both builds. Display tests get a virtual X server of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/check-format.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
# A test that hangs fails after ten minutes instead of holding up the run.
scripts/with-display.sh ctest --test-dir build --output-on-failure --timeout 600 -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  scripts/with-display.sh ctest --test-dir build-asan --output-on-failure --timeout 600 -j "$jobs"

# The fuzz targets (clang only): replay every seed corpus and every input that
# ever crashed a target, once, under both sanitizers.
# The two parsers of downloaded files then get a short fuzzing run of their own.
if command -v clang++ >/dev/null; then
  VX_FUZZ_BUILD_JOBS="$jobs" scripts/fuzz.sh replay
  for target in fuzz_xfile fuzz_images; do
    VX_FUZZ_WORK=build-fuzz/ci-work scripts/fuzz.sh "$target" 20 >build-fuzz/$target-ci.log 2>&1 ||
      { tail -n 40 build-fuzz/$target-ci.log; exit 1; }
  done
fi
