#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (VORLUND_SANITIZE=ON, clang) into build-asan/: the plug-in formats, the
# Standalone, the test programs and test hosts, vorlund-meter and the fuzz
# targets. Extra arguments go to CMake's configure step.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_ASAN_BUILD_DIR:-$repo/build-asan}
. "$repo/scripts/compiler-cache.sh"

"$repo/scripts/juce-tools-check.sh" "$build"
CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DVORLUND_SANITIZE=ON \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  "$@" >/dev/null

# The VST3 and LV2 steps load the plug-in to write its manifests; what JUCE
# and GTK keep until exit there is not a finding of the build.
export ASAN_OPTIONS=detect_leaks=0
build() {
  if [ -n "${DISPLAY:-}" ]; then
    cmake --build "$build" --parallel "${VORLUND_JOBS:-$(nproc)}"
  else
    xvfb-run -a cmake --build "$build" --parallel "${VORLUND_JOBS:-$(nproc)}"
  fi
}
# As in build.sh: WebKitGTK's child occasionally takes the LV2 manifest
# helper down as it exits; a second pass repeats only what did not finish.
if ! build; then
  echo "build-sanitized: retrying the steps that did not finish" >&2
  build
fi
