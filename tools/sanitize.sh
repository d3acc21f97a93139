#!/bin/bash
# Builds the calculation and data-layer tests with the address and undefined-behaviour
# sanitizers in a build folder of their own and runs them; any report fails the run.
# ZALOGAR_WERROR as for tools/build.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZALOGAR_SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
AREAS="calc;data;records"
OPTIONS=()
if [ -n "${ZALOGAR_WERROR:-}" ]; then
  OPTIONS+=("-DZALOGAR_WERROR=$ZALOGAR_WERROR")
fi
if [ ! -f "$BUILD/build.ninja" ] || [ ${#OPTIONS[@]} -gt 0 ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZALOGAR_SANITIZE=ON \
    -DZALOGAR_BENCH=OFF "-DZALOGAR_TEST_AREAS=$AREAS" "${OPTIONS[@]}"
fi
JOBS="$(nproc)"
[ "$JOBS" -gt 8 ] && JOBS=8
cmake --build "$BUILD" -j "$JOBS" --target calc_tests data_tests records_tests
mkdir -p "$BUILD/test-tmp"
# The client library's own allocations are not ours to judge: leaks are not checked.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" -L 'unit|db'
