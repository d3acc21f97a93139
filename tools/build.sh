#!/bin/bash
# Configures (once) and builds the project in build/.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZALOGAR_BUILD_DIR:-$ROOT/build}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
JOBS="$(nproc)"
[ "$JOBS" -gt 8 ] && JOBS=8
cmake --build "$BUILD" -j "$JOBS"
