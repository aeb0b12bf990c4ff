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
build=${OVU_BUILD:-build}
scripts/setup.sh "$build"
build=$(cd "$build" && pwd)
demo=$build/demo
mkdir -p "$demo"
source "$root/scripts/demo/common.sh"
source "$script"
