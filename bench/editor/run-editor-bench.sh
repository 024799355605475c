#!/usr/bin/env bash
# Runs the editor benchmark on a display of its own (Xvfb, 24-bit, with
# openbox as the window manager a host's desktop would have), then ends every
# process it started. Arguments go to the benchmark (see EditorBench.cpp).
#
#   bench/editor/run-editor-bench.sh [--seconds 20] [--rounds 3] [--no-shadows] ...
#
# VORLUND_EDITOR_BENCH names the executable (default: the build folder's).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
bench=${VORLUND_EDITOR_BENCH:-${VORLUND_BUILD_DIR:-$repo/build}/bench/editor/vorlund_editor_bench}
[ -x "$bench" ] || { echo "no benchmark at $bench: build the target vorlund_editor_bench" >&2; exit 1; }

work=$(mktemp -d)
xpid= wmpid= group=
cleanup() {
  # The benchmark ends its own web-view processes; its process group covers a
  # benchmark that died before it could.
  [ -n "$group" ] && kill -TERM -- "-$group" 2>/dev/null || true
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the descriptor.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")

openbox >"$work/openbox.log" 2>&1 &
wmpid=$!
sleep 1

HOME=$work setsid "$bench" --xserver-pid "$xpid" "$@" &
group=$!
status=0
wait "$group" || status=$?
exit "$status"
