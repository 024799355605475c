#!/usr/bin/env bash
# The tests, after set-up and build.
#
#   scripts/test.sh          the fast tier: the native suite (CTest, under
#                            Xvfb) and the page's node and browser tests
#   scripts/test.sh --deep   also the deep tier: the slow native tests
#                            (label "slow"), the benchmarks built, the
#                            thread tests under ThreadSanitizer, the native
#                            suite again under AddressSanitizer and
#                            UndefinedBehaviorSanitizer, and a minute of
#                            fuzzing for each fuzz target
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_BUILD_DIR:-$repo/build}

deep=false
case "${1:-}" in
  "") ;;
  --deep) deep=true ;;
  *) echo "usage: $0 [--deep]" >&2; exit 2 ;;
esac

if $deep; then
  "$repo/scripts/setup.sh" --deep
else
  "$repo/scripts/setup.sh" --tests
fi
"$repo/scripts/build.sh" --tests

status=0
run() {
  echo "==> $*"
  "$@" || status=1
}

# Tests that may share the machine run two at a time; those that must not
# (web views, screenshots, timing) are marked to run alone. A desktop session
# has a D-Bus session bus: without one, each web view's GLib tries three times
# to start one, and the editor tests spend about a tenth of their time on it.
native() {
  run xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    ctest --test-dir "$build" --output-on-failure --timeout 900 --parallel 2 "$@"
}
native -LE '^slow$'
run npm --prefix "$repo" run --silent test:node
run npm --prefix "$repo" run --silent test:browser

if $deep; then
  native -L '^slow$'
  run cmake --build "$build" --target vorlund_benchmarks --parallel "${VORLUND_JOBS:-$(nproc)}"
  run "$repo/scripts/test-tsan.sh"
  echo "==> $repo/scripts/build-sanitized.sh"
  if "$repo/scripts/build-sanitized.sh"; then
    run "$repo/scripts/test-asan.sh"
    run "$repo/scripts/fuzz.sh" 60
  else
    status=1
  fi
fi

exit $status
