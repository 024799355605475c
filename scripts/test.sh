#!/usr/bin/env bash
# Every test: native (CTest, under Xvfb), the page's node and browser tests,
# and the engine's thread-safety test under ThreadSanitizer.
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
if [ -x "$repo/scripts/test-tsan.sh" ]; then
  run "$repo/scripts/test-tsan.sh"
fi

exit $status
