#!/bin/bash
# Installs what is missing, builds, creates the local demo database the first time (brings an
# older one up to the current schema) and starts the program on it.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZALOGAR_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/tools/setup-deps.sh"
bash "$ROOT/tools/build.sh" zalogar2 zalogar2-admin

DATA="${XDG_DATA_HOME:-$HOME/.local/share}/zalogar2"
DB="$DATA/ZALOGAR2.FDB"
if [ ! -f "$DB" ]; then
  mkdir -p "$DATA"
  "$BUILD/tools/admin/zalogar2-admin" create-db "$DB"
  "$BUILD/tools/admin/zalogar2-admin" seed-demo "$DB" --contracts 3000
else
  # A database made by an earlier version gets the schema scripts added since.
  "$BUILD/tools/admin/zalogar2-admin" upgrade-db "$DB"
fi
exec "$BUILD/src/zalogar2" "$@"
