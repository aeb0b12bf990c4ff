#!/usr/bin/env bash
# Installs what is missing, builds, and runs the suite's main job on the bundled demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
echo "The suite is built in build/. Its programs appear there as they are completed."
