#!/usr/bin/env bash
# Installs what is missing, builds, and runs the suite's main job on the bundled demo
# data: the Wex test server serves the demo stations on a free loopback port, and
# Quellor starts in build/demo/ with that server as its current one.  The server stops
# when Quellor exits.
# Usage: scripts/demo.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
scripts/setup.sh "$build"
build=$(cd "$build" && pwd)

demo=$build/demo
mkdir -p "$demo"
server_log=$(mktemp)
# Live data from a day ago up to now; the server ends by itself after a day at most.
"$build/tests/servers/wexserver" --port 0 --stations "$root/tests/data/wexserver/stations.txt" \
  --hours 24 --idle 86400 --life 86400 >"$server_log" 2>&1 &
server=$!
stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$server_log"
}
trap stop_server EXIT

port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$server_log")
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The Wex test server did not start:" >&2
  cat "$server_log" >&2
  exit 1
fi

# The settings Quellor reads from its start-up folder: the server as the current one
# and in the history, and a time window over the last hour but ten minutes.
now=$(date +%s)
printf '[-CONFIG-]\r\nSERVER=127.0.0.1\r\nPORT=%s\r\nWFDDIR=%s\r\nTIMEBEG=%s\r\nTIMEEND=%s\r\n[OVU SERVERS]\r\nserver1=127.0.0.1\r\n' \
  "$port" "$demo" "$((now - 3600))" "$((now - 600))" >"$demo/Quellor.ini"

echo "The suite is built in $build."
echo "Quellor runs in $demo against the Wex test server on 127.0.0.1:$port:"
echo "press \"Query server\", tick stations and channels, then \"Get data\"."
# The viewer that "View Data" starts is looked for on PATH too.
cd "$demo"
PATH="$build/viewer:$PATH" "$build/tap/Quellor"
