#!/bin/bash
# Installs what is missing, starts the Firebird server, builds and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZALOGAR_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/tools/setup-deps.sh"
bash "$ROOT/tools/start-firebird.sh"
bash "$ROOT/tools/build.sh"

mkdir -p "$BUILD/test-tmp"
# The server tests run as the administrator; its password is where Debian's package put it.
if [ -z "${ZALOGAR_SYSDBA_PASSWORD:-}" ] && [ -r /etc/firebird/3.0/SYSDBA.password ]; then
  ZALOGAR_SYSDBA_PASSWORD="$(. /etc/firebird/3.0/SYSDBA.password && echo "$ISC_PASSWORD")"
  export ZALOGAR_SYSDBA_PASSWORD
fi
JOBS="$(nproc)"
[ "$JOBS" -gt 8 ] && JOBS=8
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" "$@"
