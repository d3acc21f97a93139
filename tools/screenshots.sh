#!/bin/bash
# Pictures of the main windows on a demo database, for review: screenshots/*.png.
#   tools/screenshots.sh [CONTRACTS]      (default 3000 demo contracts)
# Uses the build in $ZALOGAR_BUILD_DIR (default build/); runs under Xvfb with the openbox window
# manager, so that the pictures show the frames and titles a desktop gives the windows.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZALOGAR_BUILD_DIR:-$ROOT/build}"
COUNT="${1:-3000}"
OUT="$ROOT/screenshots"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

cmake --build "$BUILD" --target zalogar2-admin zalogar2-screenshots -j4 >/dev/null
DB="$WORK/DEMO.FDB"
"$BUILD/tools/admin/zalogar2-admin" create-db "$DB" >/dev/null
"$BUILD/tools/admin/zalogar2-admin" seed-demo "$DB" --contracts "$COUNT" >/dev/null
mkdir -p "$OUT"
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  QT_QPA_PLATFORM=xcb "$0" "$1" "$2" MASTER master
  rc=$?
  kill "$wm"
  exit "$rc"' "$BUILD/tools/screenshots/zalogar2-screenshots" "$DB" "$OUT"
