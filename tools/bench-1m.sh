#!/bin/bash
# The run at 1 000 000 contracts: makes the database in FOLDER if it is not there yet
# (zalogar2-admin create-db and seed-demo --contracts 1000000), then
# times the login to the painted list, "Должники", a key typed and erased in the number filter
# and `zalogar2-admin debts`, each in a process of its own, and prints the table (work, rows,
# time, engine time, peak memory as the benchmark saw it, and the process's peak as
# /usr/bin/time -v reports it).
#
#   bash tools/bench-1m.sh /var/tmp/zalogar-1m
#
# ZALOGAR_BENCH_ITERATIONS=N repeats each work N times (default: once, the seed takes long
# enough); ZALOGAR_BENCH_CONTRACTS=N makes and times a smaller one, to try the script. Run it on
# a quiet machine: the load is printed first.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZALOGAR_BUILD_DIR:-$ROOT/build}"
if [ $# -ne 1 ]; then
  echo "usage: $0 FOLDER" >&2
  exit 2
fi
DIR="$1"
mkdir -p "$DIR"
CONTRACTS="${ZALOGAR_BENCH_CONTRACTS:-1000000}"
DB="$(cd "$DIR" && pwd)/demo-$CONTRACTS.fdb"
bash "$ROOT/tools/setup-deps.sh" --bench
bash "$ROOT/tools/build.sh" bench_ui zalogar2-admin
ADMIN="$BUILD/tools/admin/zalogar2-admin"
BENCH="$BUILD/bench/ui/bench_ui"
export QT_QPA_PLATFORM=offscreen ZALOGAR_SQL_DIR="$ROOT/sql"

if [ ! -f "$DB" ]; then
  # Made under a temporary name, so an interrupted seed is never taken for a finished one.
  rm -f "$DB.part"
  echo "making $DB ..."
  "$ADMIN" create-db "$DB.part" </dev/null
  /usr/bin/time -f "seed: %e s, peak %M KiB" "$ADMIN" seed-demo "$DB.part" --contracts "$CONTRACTS" </dev/null
  mv "$DB.part" "$DB"
fi

export ZALOGAR_BENCH_DB="$DB" ZALOGAR_BENCH_ITERATIONS="${ZALOGAR_BENCH_ITERATIONS:-1}"
echo "load: $(uptime)"
echo
echo "| work | rows | time, ms | engine, ms | peak memory, MiB | process peak (time -v), MiB |"
echo "|---|---|---|---|---|---|"
for work in BM_LoginToList BM_Debtors BM_TypeNumber BM_EraseNumber BM_AdminDebts; do
  log="$(mktemp)"
  /usr/bin/time -v -o "$log.time" "$BENCH" --benchmark_filter="^$work/" >"$log" 2>"$log.err" || {
    echo "| $work failed: see $log.err | | | | | |"
    continue
  }
  peak_kib="$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$log.time")"
  grep '^| ' "$log" | grep -v '^| work ' | while IFS= read -r row; do
    echo "$row $((peak_kib / 1024)) |"
  done
  rm -f "$log" "$log.time" "$log.err"
done
