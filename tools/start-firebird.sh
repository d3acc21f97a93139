#!/bin/bash
# Starts the local Firebird 3 server if it is not running yet.
# Debian's package leaves it stopped where there is no init system; its guardian runs as
# the firebird user and restarts the server if it dies.
set -euo pipefail

port_open() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

if port_open; then
  exit 0
fi

mkdir -p /run/firebird3.0
chown firebird:firebird /run/firebird3.0
if [ "$(id -u)" = 0 ]; then
  runuser -u firebird -- /usr/sbin/fbguard -daemon -forever
else
  sudo -u firebird /usr/sbin/fbguard -daemon -forever
fi

for _ in $(seq 1 50); do
  if port_open; then
    exit 0
  fi
  sleep 0.2
done
echo "Firebird server did not start on port 3050" >&2
exit 1
