#!/bin/bash
# Pictures of the editing dialogs, for review: screenshots/dialog-*.png.
#   tools/dialog-screenshots.sh
# Uses the build in $ZALOGAR_BUILD_DIR (default build/); runs under Xvfb.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZALOGAR_BUILD_DIR:-$ROOT/build}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

cmake --build "$BUILD" --target dialogs_tests -j4 >/dev/null
mkdir -p "$ROOT/screenshots" "$WORK/run"
chmod 700 "$WORK/run"
xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/run" \
  ZALOGAR_SQL_DIR="$ROOT/sql" ZALOGAR_TEST_TMP="$WORK" ZALOGAR_SCREENSHOT_DIR="$ROOT/screenshots" \
  "$BUILD/tests/dialogs/dialogs_tests" --gtest_filter='DialogScreenshots.*'
