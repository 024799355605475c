# Sourced by the build scripts (with $repo set): configure <build folder>
# [cmake arguments...] with the project's shared settings: Ninja, a release
# build, the compiler cache, and the juceaide that the set-up built beside the
# JUCE tree.
. "$repo/scripts/compiler-cache.sh"

configure() {
  local folder=$1
  shift
  cmake -S "$repo" -B "$folder" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DJUCE_PREBUILT_JUCEAIDE="$(readlink -f "$repo/external/JUCE")/juceaide" \
    "$@"
}

# Builds the targets under an X display: the LV2 and VST3 steps load the
# plug-in to write their manifests, and the linked web view needs a display to
# load.
build_on_display() {
  if [ -n "${DISPLAY:-}" ]; then
    cmake --build "$@" --parallel "${VORLUND_JOBS:-$(nproc)}"
  else
    xvfb-run -a cmake --build "$@" --parallel "${VORLUND_JOBS:-$(nproc)}"
  fi
}
