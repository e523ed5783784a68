#!/usr/bin/env bash
# Builds mirrorsaver and runs it (default: as the screensaver, /s).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target mirrorsaver
[ $# -gt 0 ] || set -- /s
exec build/shell/program/mirrorsaver "$@"
