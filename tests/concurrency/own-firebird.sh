#!/bin/bash
# A Firebird server of a test's own: its own folder, port, configuration, security database
# and lock files, so that stopping or killing it touches nothing of the shared server.
#
#   own-firebird.sh init DIR PORT PASSWORD   configuration and security database in DIR
#   own-firebird.sh run DIR PORT             the server in the foreground; it dies with the
#                                            process that started the script
#
# The server reads its configuration from /etc/firebird/3.0 only, so it runs in a mount
# namespace of its own in which that folder is DIR/etc (as root; otherwise in a user
# namespace as well).
set -euo pipefail
cmd="$1"
dir="$2"
port="$3"
etc="$dir/etc"

private_mounts() {
  if [ "$(id -u)" = 0 ]; then
    unshare -m --propagation private "$@"
  else
    unshare -r -m --propagation private "$@"
  fi
}

case "$cmd" in
init)
  password="$4"
  mkdir -p "$etc" "$dir/lock"
  for f in plugins.conf fbintl.conf fbtrace.conf; do
    if [ -e "/etc/firebird/3.0/$f" ]; then cp "/etc/firebird/3.0/$f" "$etc/"; fi
  done
  cat > "$etc/firebird.conf" <<CONF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $dir/security3.fdb
UdfAccess = None
CONF
  cat > "$etc/databases.conf" <<CONF
security.db = $dir/security3.fdb
{
  RemoteAccess = false
}
CONF
  # The embedded engine of isql, seeing only the folder's configuration, writes the new
  # security database and nothing else.
  private_mounts sh -c 'mount --bind "$1" /etc/firebird/3.0 && FIREBIRD_LOCK="$2/lock" exec isql-fb -q' \
    sh "$etc" "$dir" <<SQL
create database '$dir/security3.fdb' user 'SYSDBA';
create or alter user SYSDBA password '$password' using plugin Srp;
commit;
quit;
SQL
  ;;
run)
  exec setpriv --pdeathsig KILL -- unshare $( [ "$(id -u)" = 0 ] || echo -r ) -m --propagation private \
    sh -c 'mount --bind "$1" /etc/firebird/3.0 && FIREBIRD_LOCK="$2/lock" exec /usr/sbin/firebird -p "$3"' \
    sh "$etc" "$dir" "$port"
  ;;
*)
  echo "usage: $0 init DIR PORT PASSWORD | run DIR PORT" >&2
  exit 2
  ;;
esac
