# Skellan against the Vorn test server: the demo stations on a free loopback port,
# streaming live at the pace of the clock from an hour ago on; the server ends by
# itself after a day at most and stops when Skellan exits.
start_server "$demo/vornserver.log" "$build/tests/servers/vornserver" --port "$(vorn_port)" \
  --stations "$root/tests/data/vornserver/stations.txt" --hours 1 --idle 86400 --life 86400

display_settings "$demo/SKELLAN.INI" "$root/tests/data/vornserver/stations.txt"

echo "The suite is built in $build."
echo "Skellan runs in $demo against the Vorn test server on 127.0.0.1:$server_port:"
echo "press Run; Config lists the server's channels (\"Load config from Vorn server\")."
cd "$demo"
"$build/display/Skellan"
