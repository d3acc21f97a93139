#!/bin/bash
# Installs the Debian 12 packages the build, the program and the tests need (only what is missing).
# --bench: also what the benchmark scripts use (tools/bench-1m.sh).
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6sql6-ibase qt6-translations-l10n
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  fonts-liberation2
  xvfb xauth openbox poppler-utils unzip
  pigz
)
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(time)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" = 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  sudo apt-get update -qq
  sudo -E apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
