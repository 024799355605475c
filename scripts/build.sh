#!/usr/bin/env bash
# Builds into build/ (or $VORLUND_BUILD_DIR):
#
#   scripts/build.sh            the products: VST3, LV2, Standalone,
#                               vorlund-meter, the page, the manual and the
#                               man pages (what the package and install need)
#   scripts/build.sh --tests    the products, the tests and the test hosts
#
# Further arguments go to CMake's configure step.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_BUILD_DIR:-$repo/build}
. "$repo/scripts/cmake-configure.sh"

products=(Vorlund_VST3 Vorlund_LV2 Vorlund_Standalone vorlund-meter vorlund_manual vorlund_package_docs)
tests=false
if [ "${1:-}" = "--tests" ]; then
  tests=true
  shift
fi

if $tests; then
  configure "$build" -DVORLUND_BUILD_TESTS=ON "$@" >/dev/null
  targets=(all "${products[@]}")
elif [ -f "$build/CMakeCache.txt" ]; then
  # A folder that also builds the tests keeps them; only the products are
  # built here.
  configure "$build" "$@" >/dev/null
  targets=("${products[@]}")
else
  configure "$build" -DVORLUND_BUILD_TESTS=OFF "$@" >/dev/null
  targets=("${products[@]}")
fi

# The LV2 manifest step opens and closes the editor inside a short-lived
# helper process, and WebKitGTK's child process occasionally takes that helper
# down as it exits. A second pass repeats only the steps that did not finish;
# a real build error fails it again.
if ! build_on_display "$build" --target "${targets[@]}"; then
  echo "build: retrying the steps that did not finish" >&2
  build_on_display "$build" --target "${targets[@]}"
fi
