#!/bin/bash
# Configures (once) and builds the project in build/: everything, or the targets given.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZALOGAR_BUILD_DIR:-$ROOT/build}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
JOBS="$(nproc)"
[ "$JOBS" -gt 8 ] && JOBS=8
TARGETS=()
for t in "$@"; do
  TARGETS+=(--target "$t")
done
cmake --build "$BUILD" -j "$JOBS" "${TARGETS[@]}"
