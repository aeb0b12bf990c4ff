# Helpers of the demo scripts (sourced by scripts/demo.sh, which sets root, build, demo).

# start_server LOG PROGRAM ARGS...: starts a test server in the background, waits for
# its "listening on 127.0.0.1:PORT" line and sets server_pid and server_port; the
# server is stopped when the demo ends.
start_server() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
  server_port=""
  for _ in $(seq 1 100); do
    server_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log")
    [ -n "$server_port" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "The test server did not start:" >&2
  cat "$log" >&2
  exit 1
}

# vorn_port: a port for the Vorn test server that the Vorn programs' settings accept
# (Skellan's 10000 to 30000, Pellith's 0 to 32000): the usual 14002 when nothing
# listens there, else another free one.
vorn_port() {
  local port
  for port in 14002 $(shuf -i 20000-29999 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  echo 0
}

# ini FILE SECTION KEY VALUE: one settings key, written as the programs write them;
# the file's other lines stay as they are.
ini() {
  "$build/tests/tools/iniset" "$@"
}

# ini_default FILE SECTION KEY VALUE: writes the key only when the file lacks it.
ini_default() {
  [ -n "$("$build/tests/tools/iniset" --get "$1" "$2" "$3")" ] || ini "$@"
}

# ini_channel FILE STA CHAN RATE [LCODE]: adds a selected channel to the station list
# of a display's settings file, with the station when it is new, and with a location
# code when one is given (also an empty one).
ini_channel() {
  local file=$1 sta=$2 chan=$3 rate=$4 count i n
  count=$("$build/tests/tools/iniset" --get "$file" -STATIONS- N)
  count=${count:-0}
  for ((i = 0; i < count; i++)); do
    [ "$("$build/tests/tools/iniset" --get "$file" -STATIONS- "STATION$i")" = "$sta" ] && break
  done
  if [ "$i" -eq "$count" ]; then
    ini "$file" -STATIONS- "STATION$count" "$sta"
    ini "$file" -STATIONS- N "$((count + 1))"
  fi
  n=$("$build/tests/tools/iniset" --get "$file" "$sta" N)
  n=${n:-0}
  ini "$file" "$sta" "CH$n" "$chan"
  ini "$file" "$sta" "CH$n.SpS" "$rate.0000"
  [ $# -ge 5 ] && ini "$file" "$sta" "CH$n.LCODE" "$5"
  ini "$file" "$sta" "CH$n.Selected" 1
  ini "$file" "$sta" N "$((n + 1))"
}

# tap_settings FILE: points a tap's settings file at the test server started last:
# SERVER, PORT and an entry of the server history change, every other key stays as
# the user left it.  A first run also gets a folder and a time window over the last
# hour but ten minutes.
tap_settings() {
  local settings=$1 history_slot="" entry n now
  ini "$settings" -CONFIG- SERVER 127.0.0.1
  ini "$settings" -CONFIG- PORT "$server_port"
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
}

# display_settings FILE STATIONS [LOC]: points a display's settings file at the test
# server started last (SERVER and PORT; every other key stays as the user left it).
# A first run, whose station list is empty, also gets every channel of the server's
# STATIONS file selected, so that Run shows them at once: lines "STA CHAN RATE ...",
# or with LOC given "STA CHAN LOC RATE" with "--" for no location code.
display_settings() {
  local settings=$1 stations=$2 with_loc=${3:-} sta chan loc rate rest
  ini "$settings" -CONFIG- SERVER 127.0.0.1
  ini "$settings" -CONFIG- PORT "$server_port"
  [ -z "$("$build/tests/tools/iniset" --get "$settings" -STATIONS- N)" ] || return 0
  while read -r sta chan rest; do
    case "$sta" in '#'* | '') continue ;; esac
    if [ -n "$with_loc" ]; then
      read -r loc rate _ <<<"$rest"
      [ "$loc" = "--" ] && loc=""
      ini_channel "$settings" "$sta" "$chan" "$rate" "$loc"
    else
      read -r rate _ <<<"$rest"
      ini_channel "$settings" "$sta" "$chan" "$rate"
    fi
  done <"$stations"
}
