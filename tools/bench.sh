#!/bin/bash
# The speed table at 100 000 contracts: builds the window benchmark and the admin tool, then
# times every work the user waits for (login, "Должники", each filter typed and erased, the
# date, each state, the contract chooser, the export, `zalogar2-admin debts`) on the
# demonstration database, each beside the engine's own time for the same rows, and prints the
# table (work, rows, time, engine time, peak memory); then the point reads (one contract's
# operations through Qt's driver and through the read session) on the same database.
#
#   bash tools/bench.sh                          # all of it
#   bash tools/bench.sh --benchmark_filter=Debtors
#
# The database is made once in the build folder (build/bench/ui/demo-100000.fdb) unless
# ZALOGAR_BENCH_DB names one; ZALOGAR_BENCH_CONTRACTS=N makes a smaller one for a quick look.
# Run it on a quiet machine: the load is printed first.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZALOGAR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/tools/build.sh" bench_ui bench_data zalogar2-admin
echo "load: $(uptime)"
export QT_QPA_PLATFORM=offscreen ZALOGAR_SQL_DIR="$ROOT/sql"
"$BUILD/bench/ui/bench_ui" "$@"
# The point reads need the database the window benchmark used (made by it when not given).
ZALOGAR_BENCH_DB="${ZALOGAR_BENCH_DB:-$BUILD/bench/ui/demo-${ZALOGAR_BENCH_CONTRACTS:-100000}.fdb}" \
  "$BUILD/bench/data/bench_data"
