# Pellith against the Vorn test server: the demo stations on a loopback port that its
# options accept, with live data from a day ago up to now; the server ends by itself
# after a day at most and stops when Pellith exits.  Retrievals land in $demo unless the
# user picks another folder.
start_server "$demo/vornserver.log" "$build/tests/servers/vornserver" --port "$(vorn_port)" \
  --stations "$root/tests/data/vornserver/stations.txt" --hours 24 --idle 86400 --life 86400

tap_settings "$demo/Pellith.ini"

echo "The suite is built in $build."
echo "Pellith runs in $demo against the Vorn test server on 127.0.0.1:$server_port:"
echo "press \"Query server\", tick channels, then \"Get data\"."
# The viewer that "View Data" starts is looked for on PATH too.
cd "$demo"
PATH="$build/viewer:$PATH" "$build/tap/Pellith"
