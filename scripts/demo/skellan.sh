# Skellan against the Vorn test server: the demo stations on a free loopback port,
# streaming live at the pace of the clock from an hour ago on; the server ends by
# itself after a day at most and stops when Skellan exits.
start_server "$demo/vornserver.log" "$build/tests/servers/vornserver" --port "$(vorn_port)" \
  --stations "$root/tests/data/vornserver/stations.txt" --hours 1 --idle 86400 --life 86400

# Only the server and its port change; a first run also gets every demo channel
# selected, so that Run shows them at once.
settings="$demo/SKELLAN.INI"
ini "$settings" -CONFIG- SERVER 127.0.0.1
ini "$settings" -CONFIG- PORT "$server_port"
if [ -z "$("$build/tests/tools/iniset" --get "$settings" -STATIONS- N)" ]; then
  while read -r sta chan rate _; do
    case "$sta" in '#'* | '') continue ;; esac
    ini_channel "$settings" "$sta" "$chan" "$rate"
  done <"$root/tests/data/vornserver/stations.txt"
fi

echo "The suite is built in $build."
echo "Skellan runs in $demo against the Vorn test server on 127.0.0.1:$server_port:"
echo "press Run; Config lists the server's channels (\"Load config from Vorn server\")."
cd "$demo"
"$build/display/Skellan"
