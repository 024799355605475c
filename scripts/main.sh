#!/usr/bin/env bash
# Sets up the machine, builds everything, and runs the analyzer on its
# built-in demo programme so that the numbers are there at once.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_BUILD_DIR:-$repo/build}

"$repo/scripts/setup.sh"
"$repo/scripts/build.sh"
"$build/vorlund-meter/vorlund-meter" --demo "$@"
