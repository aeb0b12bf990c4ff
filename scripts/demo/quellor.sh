# Quellor against the Wex test server: the demo stations on a free loopback port, with
# live data from a day ago up to now; the server ends by itself after a day at most and
# stops when Quellor exits.  Retrievals land in $demo unless the user picks another folder.
start_server "$demo/wexserver.log" "$build/tests/servers/wexserver" --port 0 \
  --stations "$root/tests/data/wexserver/stations.txt" --hours 24 --idle 86400 --life 86400

tap_settings "$demo/Quellor.ini"

echo "The suite is built in $build."
echo "Quellor runs in $demo against the Wex test server on 127.0.0.1:$server_port:"
echo "press \"Query server\", tick stations and channels, then \"Get data\"."
# The viewer that "View Data" starts is looked for on PATH too.
cd "$demo"
PATH="$build/viewer:$PATH" "$build/tap/Quellor"
