#!/usr/bin/env bash
# Builds the thread tests with ThreadSanitizer (VORLUND_TSAN=ON) in their own
# build directory and runs them: the engine's audio thread against a reader
# thread that calls every read-out and resets the true-peak hold, and the
# analyzer's workers and read-ahead thread on real files (and the built
# vorlund-meter, instrumented too, on catalogues, where a report makes it exit
# with 66 and so fails its test). The engine and the
# analyzer alone are configured (VORLUND_BUILD_PLUGIN=OFF), so none of JUCE's
# GUI code is compiled for them.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_TSAN_BUILD_DIR:-$repo/build-tsan}
. "$repo/scripts/cmake-configure.sh"

configure "$build" -DVORLUND_TSAN=ON -DVORLUND_BUILD_PLUGIN=OFF >/dev/null
cmake --build "$build" --target vorlund_engine_thread_tests vorlund_analyzer_tests --parallel "${VORLUND_JOBS:-$(nproc)}"

# Any report fails the run. TSan's shadow memory needs the classic address
# layout, which high ASLR entropy on newer kernels can break.
export TSAN_OPTIONS="halt_on_error=1 abort_on_error=0 exitcode=66 ${TSAN_OPTIONS:-}"
run() {
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    setarch "$(uname -m)" -R "$@"
  else
    "$@"
  fi
}
run "$build/tests/engine/vorlund_engine_thread_tests"
run "$build/tests/analyzer/vorlund_analyzer_tests" --gtest_filter='Files/ReadAhead.*:SeveralFiles.*:OrderedStream.*:Catalogue.*:Md5/DeferredHash.*:Flac/FlacSampleSize.*'
