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
if [ ! -f "$script" ] || [ "$(basename "$script")" = common.sh ]; then
  echo "No demo for \"$program\"; there are: Quellor Pellith lorvane SkellanWex Skellan Dravinor" >&2
  exit 2
fi
build=${OVU_BUILD:-build}
# The programs are graphical.  Without a display the build still runs (it installs
# xvfb-run too), then the demo stops with the command that gives a virtual one.
headless=""
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  headless=yes
  echo "There is no display (DISPLAY is not set): the suite is built, but $program is not started." >&2
fi
scripts/setup.sh "$build"
if [ -n "$headless" ]; then
  echo "There is no display: start the demo from a desktop session, or under a virtual one:" >&2
  echo "  xvfb-run -s '-screen 0 1280x1024x24' scripts/demo.sh $program" >&2
  exit 2
fi
build=$(cd "$build" && pwd)
demo=$build/demo
mkdir -p "$demo"
source "$root/scripts/demo/common.sh"
source "$script"
