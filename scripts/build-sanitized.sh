#!/usr/bin/env bash
# Builds what the sanitized suites run, with AddressSanitizer and
# UndefinedBehaviorSanitizer (VORLUND_SANITIZE=ON, clang), into build-asan/:
# the plug-in formats, the Standalone, the test programs and test hosts,
# vorlund-meter and the fuzz targets (no benchmarks, manual or package).
# Extra arguments go to CMake's configure step.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_ASAN_BUILD_DIR:-$repo/build-asan}
. "$repo/scripts/cmake-configure.sh"

CC=clang CXX=clang++ configure "$build" -DVORLUND_SANITIZE=ON "$@" >/dev/null

# The VST3 and LV2 steps load the plug-in to write its manifests; what JUCE
# and GTK keep until exit there is not a finding of the build.
export ASAN_OPTIONS=detect_leaks=0
# As in build.sh: WebKitGTK's child occasionally takes the LV2 manifest
# helper down as it exits; a second pass repeats only what did not finish.
if ! build_on_display "$build"; then
  echo "build-sanitized: retrying the steps that did not finish" >&2
  build_on_display "$build"
fi
