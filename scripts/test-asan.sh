#!/usr/bin/env bash
# Runs the native suite from the AddressSanitizer and UndefinedBehaviorSanitizer
# build (scripts/build-sanitized.sh) under Xvfb. A report from any process the
# tests start (test programs, hosts, plug-ins, vorlund-meter) fails the run;
# the reports stay in build-asan/sanitizer-reports/. The package, the manual
# and the slow tests of hosts that unload the plug-in (which this build keeps
# loaded) are the release build's business and are not run here.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_ASAN_BUILD_DIR:-$repo/build-asan}
reports=$build/sanitizer-reports

if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "test-asan: no sanitized build in $build: run scripts/build-sanitized.sh first" >&2
  exit 2
fi
rm -rf "$reports"
mkdir -p "$reports"

# Each process writes its own report file, so one from a child that a test
# does not watch (a web-view child, vorlund-meter run by a test) is kept too.
export ASAN_OPTIONS="log_path=$reports/asan detect_leaks=1 check_initialization_order=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="log_path=$reports/ubsan print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$repo/tests/sanitizers/lsan.supp print_suppressions=0 ${LSAN_OPTIONS:-}"

status=0
# With a session bus, as on a desktop (see test.sh).
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  ctest --test-dir "$build" --output-on-failure --timeout 900 --parallel 2 -LE '^(package|manual|slow)$' "$@" || status=1

shopt -s nullglob
found=("$reports"/*)
if [ ${#found[@]} -gt 0 ]; then
  echo "test-asan: ${#found[@]} sanitizer report(s) in $reports:" >&2
  for report in "${found[@]}"; do
    echo "==> $report" >&2
    head -n 40 "$report" >&2
  done
  status=1
fi
exit $status
