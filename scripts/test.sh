#!/usr/bin/env bash
# Every test: native (CTest, under Xvfb), the page's node and browser tests,
# the thread tests under ThreadSanitizer, the native suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a minute of fuzzing for
# each fuzz target.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_BUILD_DIR:-$repo/build}

"$repo/scripts/setup.sh"
"$repo/scripts/build.sh"

status=0
run() {
  echo "==> $*"
  "$@" || status=1
}

run xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure --timeout 900
run npm --prefix "$repo" run --silent test:node
run npm --prefix "$repo" run --silent test:browser
run "$repo/scripts/test-tsan.sh"
echo "==> $repo/scripts/build-sanitized.sh"
if "$repo/scripts/build-sanitized.sh"; then
  run "$repo/scripts/test-asan.sh"
  run "$repo/scripts/fuzz.sh" 60
else
  status=1
fi

exit $status
