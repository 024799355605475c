#!/usr/bin/env bash
# Configures and builds everything into build/ (or $VORLUND_BUILD_DIR).
# Extra arguments go to CMake's configure step, e.g. -DVORLUND_TSAN=ON.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_BUILD_DIR:-$repo/build}
. "$repo/scripts/compiler-cache.sh"

"$repo/scripts/juce-tools-check.sh" "$build"
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  "$@"

# The LV2 and VST3 steps load the plug-in to write its manifests, and the
# linked web view needs an X display to load.
# The manual and the package's documents are targets of their own (the manual
# starts a browser); the installs and the package need them.
build() {
  local targets=(--target all vorlund_manual vorlund_package_docs)
  if [ -n "${DISPLAY:-}" ]; then
    cmake --build "$build" --parallel "${VORLUND_JOBS:-$(nproc)}" "${targets[@]}"
  else
    xvfb-run -a cmake --build "$build" --parallel "${VORLUND_JOBS:-$(nproc)}" "${targets[@]}"
  fi
}

# The LV2 manifest step opens and closes the editor inside a short-lived
# helper process, and WebKitGTK's child process occasionally takes that helper
# down as it exits. A second pass repeats only the steps that did not finish;
# a real build error fails it again.
if ! build; then
  echo "build: retrying the steps that did not finish" >&2
  build
fi
