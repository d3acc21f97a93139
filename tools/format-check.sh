#!/bin/bash
# Fails when a tracked C++ file differs from what clang-format makes of it (style: .clang-format)
# and names those files.
#   tools/format-check.sh          check
#   tools/format-check.sh --fix    rewrite the files that differ
# Uses clang-format 14, Debian 12's (tools/setup-deps.sh installs it); other versions format
# differently, so CLANG_FORMAT may name another binary only on purpose.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
FIX=0
case "${1:-}" in
  "") ;;
  --fix) FIX=1 ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

CF="${CLANG_FORMAT:-}"
if [ -z "$CF" ]; then
  bash "$ROOT/tools/setup-deps.sh"
  CF="$(command -v clang-format-14 || command -v clang-format || true)"
fi
if [ -z "$CF" ] || ! command -v "$CF" >/dev/null; then
  echo "clang-format not found (tools/setup-deps.sh installs it)" >&2
  exit 2
fi

cd "$ROOT"
differ=()
while IFS= read -r -d '' f; do
  if ! "$CF" --style=file "$f" | cmp -s - "$f"; then
    differ+=("$f")
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ ${#differ[@]} -eq 0 ]; then
  exit 0
fi
if [ "$FIX" = 1 ]; then
  "$CF" --style=file -i "${differ[@]}"
  printf 'formatted: %s\n' "${differ[@]}"
  exit 0
fi
printf 'not formatted: %s\n' "${differ[@]}" >&2
echo "${#differ[@]} file(s) differ from clang-format's output; tools/format-check.sh --fix rewrites them" >&2
exit 1
