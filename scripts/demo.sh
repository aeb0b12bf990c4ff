#!/usr/bin/env bash
# Installs what is missing, builds, and runs one program of the suite on the bundled
# demo data; without an argument the main job, Quellor against the Wex test server.
# Usage: scripts/demo.sh [program]   (OVU_BUILD names the build folder, default build)
# Each program's demo is scripts/demo/<program>.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
program=${1:-Quellor}
script="$root/scripts/demo/$(echo "$program" | tr '[:upper:]' '[:lower:]').sh"
if [ ! -f "$script" ]; then
  echo "No demo for \"$program\"; there are: $(cd scripts/demo && ls *.sh | sed 's/\.sh$//' | tr '\n' ' ')" >&2
  exit 2
fi
# The programs are graphical: say so before minutes of building, not after.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display (DISPLAY is not set): start the demo from a desktop session," >&2
  echo "or under a virtual one: xvfb-run -s '-screen 0 1280x1024x24' scripts/demo.sh $program" >&2
  exit 2
fi
build=${OVU_BUILD:-build}
scripts/setup.sh "$build"
build=$(cd "$build" && pwd)
demo=$build/demo
mkdir -p "$demo"
source "$root/scripts/demo/common.sh"
source "$script"
