# SkellanWex against the Wex test server: the demo stations on a free loopback port,
# streaming live at the pace of the clock from an hour ago on; the server ends by
# itself after a day at most and stops when SkellanWex exits.
start_server "$demo/wexserver.log" "$build/tests/servers/wexserver" --port 0 \
  --stations "$root/tests/data/wexserver/stations.txt" --hours 1 --idle 86400 --life 86400

display_settings "$demo/SKELLANWEX.INI" "$root/tests/data/wexserver/stations.txt" loc

echo "The suite is built in $build."
echo "SkellanWex runs in $demo against the Wex test server on 127.0.0.1:$server_port:"
echo "press Run; Config lists the server's channels (\"Load config from Wex server\")."
cd "$demo"
"$build/display/SkellanWex"
