# Quellor against the Wex test server: the demo stations on a free loopback port, with
# live data from a day ago up to now; the server ends by itself after a day at most and
# stops when Quellor exits.  Retrievals land in $demo unless the user picks another folder.
start_server "$demo/wexserver.log" "$build/tests/servers/wexserver" --port 0 \
  --stations "$root/tests/data/wexserver/stations.txt" --hours 24 --idle 86400 --life 86400

# Only the server, its port and its place in the history change; the user's stations,
# ticks, times, layout and column widths stay.  A first run also gets a folder and a
# time window over the last hour but ten minutes.
settings="$demo/Quellor.ini"
ini "$settings" -CONFIG- SERVER 127.0.0.1
ini "$settings" -CONFIG- PORT "$server_port"
history_slot=""
for n in $(seq 1 30); do
  entry=$("$build/tests/tools/iniset" --get "$settings" "OVU SERVERS" "server$n")
  [ "$entry" = 127.0.0.1 ] && history_slot=none && break
  [ -z "$entry" ] && [ -z "$history_slot" ] && history_slot=$n
done
[ "$history_slot" = none ] || ini "$settings" "OVU SERVERS" "server${history_slot:-1}" 127.0.0.1
now=$(date +%s)
ini_default "$settings" -CONFIG- WFDDIR "$demo"
ini_default "$settings" -CONFIG- TIMEBEG "$((now - 3600))"
ini_default "$settings" -CONFIG- TIMEEND "$((now - 600))"

echo "The suite is built in $build."
echo "Quellor runs in $demo against the Wex test server on 127.0.0.1:$server_port:"
echo "press \"Query server\", tick stations and channels, then \"Get data\"."
# The viewer that "View Data" starts is looked for on PATH too.
cd "$demo"
PATH="$build/viewer:$PATH" "$build/tap/Quellor"
