#!/bin/bash
# Configures (once) and builds the project in build/: everything, or the targets given.
# ZALOGAR_WERROR=ON (as CI sets it) configures again with warnings as errors; OFF turns them off.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZALOGAR_BUILD_DIR:-$ROOT/build}"
OPTIONS=()
if [ -n "${ZALOGAR_WERROR:-}" ]; then
  OPTIONS+=("-DZALOGAR_WERROR=$ZALOGAR_WERROR")
fi
if [ ! -f "$BUILD/build.ninja" ] || [ ${#OPTIONS[@]} -gt 0 ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${OPTIONS[@]}"
fi
JOBS="$(nproc)"
[ "$JOBS" -gt 8 ] && JOBS=8
TARGETS=()
for t in "$@"; do
  TARGETS+=(--target "$t")
done
cmake --build "$BUILD" -j "$JOBS" "${TARGETS[@]}"
