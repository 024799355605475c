#!/usr/bin/env bash
# Sets up the machine for building, builds the products (VST3, LV2,
# Standalone, vorlund-meter, the page, the manual), and runs the analyzer on
# its built-in demo programme so that the numbers are there at once. The
# tests are the test command's (scripts/test.sh).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_BUILD_DIR:-$repo/build}

"$repo/scripts/setup.sh"
"$repo/scripts/build.sh"
"$build/vorlund-meter/vorlund-meter" --demo "$@"
