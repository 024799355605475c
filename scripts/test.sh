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
# (screenshots of the screen, the editor's many openings, installs) are
# marked to run alone. A desktop session has a D-Bus session bus: without
# one, each web view's GLib tries three times to start one, and the editor
# tests spend about a tenth of their time on it.
native() {
  run xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
    ctest --test-dir "$build" --output-on-failure --timeout 900 --parallel 2 "$@"
}

# The page's tests need neither the native build nor its display, and the
# native suite leaves a core idle whenever a test that runs alone is on: the
# page's tests run beside it, their output kept until it is done.
page_log=$(mktemp)
set -m # the page's tests in a process group of their own, to end them all
(
  page_status=0
  for suite in test:node test:browser; do
    echo "==> npm --prefix $repo run --silent $suite"
    npm --prefix "$repo" run --silent "$suite" || page_status=1
  done
  exit $page_status
) >"$page_log" 2>&1 &
page_tests=$!
set +m
# By the end the page's tests have usually finished, and a kill that finds
# none must not turn the run's status into a failure (errexit holds in traps).
trap 'kill -- -$page_tests 2>/dev/null || true; rm -f "$page_log"' EXIT

native -LE '^slow$'
wait $page_tests || status=1
cat "$page_log"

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
