#!/bin/bash
# Runs the install script against stand-ins for dpkg-query, apt-get, sudo and id, so that what
# it would do on a fresh machine is seen without installing anything:
#   setup-deps-test.sh SCRIPT root|user|installed
# root: every package missing, run as root on a machine without sudo;
# user: every package missing, run as an ordinary user who has sudo;
# installed: every package present, nothing is run.
set -euo pipefail
SCRIPT="$1"
CASE="$2"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
bin="$tmp/bin"
log="$tmp/log"
mkdir -p "$bin"
: >"$log"

cat >"$bin/dpkg-query" <<'STANDIN'
#!/bin/bash
# dpkg-query -W -f='${Status}' PACKAGE
pkg="${!#}"
echo "dpkg-query $pkg" >>"$STANDIN_LOG"
if [ "$STANDIN_CASE" = installed ]; then
  printf 'install ok installed'
  exit 0
fi
echo "dpkg-query: no packages found matching $pkg" >&2
exit 1
STANDIN

cat >"$bin/apt-get" <<'STANDIN'
#!/bin/bash
echo "apt-get uid=$STANDIN_UID frontend=${DEBIAN_FRONTEND:-} $*" >>"$STANDIN_LOG"
STANDIN

# A fresh Debian machine has no sudo for root; a user's sudo runs the command as root and, like
# the real one, keeps the environment only when asked to (-E).
cat >"$bin/sudo" <<'STANDIN'
#!/bin/bash
if [ "$STANDIN_CASE" = root ]; then
  echo "sudo $*" >>"$STANDIN_LOG"
  echo "sudo: command not found" >&2
  exit 127
fi
keep=0
args=("$@")
while [ $# -gt 0 ] && [ "${1#-}" != "$1" ]; do
  case "$1" in
    -E) keep=1 ;;
    *) echo "sudo: unknown option $1" >&2; exit 1 ;;
  esac
  shift
done
echo "sudo ${args[*]}" >>"$STANDIN_LOG"
if [ "$keep" = 1 ]; then
  STANDIN_UID=0 exec "$@"
fi
exec env -i PATH="$PATH" STANDIN_LOG="$STANDIN_LOG" STANDIN_CASE="$STANDIN_CASE" STANDIN_UID=0 "$@"
STANDIN

cat >"$bin/id" <<'STANDIN'
#!/bin/bash
if [ "${1:-}" = -u ]; then
  echo "$STANDIN_UID"
  exit 0
fi
echo "id: only -u is stood in for" >&2
exit 1
STANDIN
chmod +x "$bin"/*

uid=1000
[ "$CASE" = root ] && uid=0
set +e
PATH="$bin:$PATH" STANDIN_LOG="$log" STANDIN_CASE="$CASE" STANDIN_UID="$uid" bash "$SCRIPT" >"$tmp/out" 2>&1
code=$?
set -e

fail() {
  echo "FAIL ($CASE): $*"
  echo "--- script output:"
  cat "$tmp/out"
  echo "--- commands called:"
  cat "$log"
  exit 1
}

[ "$code" = 0 ] || fail "the script ended with $code"
mapfile -t queried < <(sed -n 's/^dpkg-query //p' "$log")
[ "${#queried[@]}" -gt 10 ] || fail "only ${#queried[@]} packages were looked at"
for p in cmake qt6-base-dev firebird3.0-server libgtest-dev xvfb; do
  printf '%s\n' "${queried[@]}" | grep -qx "$p" || fail "$p was not looked at"
done
calls="$(grep -v '^dpkg-query ' "$log" || true)"

apt="$(grep '^apt-get ' "$log" || true)"
sudo_calls="$(grep -c '^sudo ' "$log" || true)"
case "$CASE" in
  installed)
    [ -z "$calls" ] || fail "nothing is missing, yet it called: $calls"
    ;;
  root | user)
    # apt-get runs as root both times (for a user, through sudo); the install must not ask
    # questions and gets every missing package.
    expected_install="apt-get uid=0 frontend=noninteractive install -y -qq --no-install-recommends ${queried[*]}"
    [ "$(echo "$apt" | wc -l)" = 2 ] || fail "apt-get should run twice (update, install)"
    echo "$apt" | sed -n 1p | grep -Eq '^apt-get uid=0 frontend=[a-z]* update -qq$' ||
      fail "the first apt-get call is not an update as root"
    [ "$(echo "$apt" | sed -n 2p)" = "$expected_install" ] || fail "expected: $expected_install"
    if [ "$CASE" = root ]; then
      [ "$sudo_calls" = 0 ] || fail "root has no sudo on a fresh machine"
    else
      [ "$sudo_calls" = 2 ] || fail "a user needs sudo for both calls"
    fi
    ;;
  *)
    echo "unknown case $CASE" >&2
    exit 2
    ;;
esac
echo "ok ($CASE): ${#queried[@]} packages"
