#!/usr/bin/env bash
# Runs the editor benchmark on a display of its own (bench/on-own-display.sh).
# Arguments go to the benchmark (see EditorBench.cpp).
#
#   bench/editor/run-editor-bench.sh [--seconds 20] [--rounds 3] [--no-shadows] ...
#
# VORLUND_EDITOR_BENCH names the executable (default: the build folder's).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
bench=${VORLUND_EDITOR_BENCH:-${VORLUND_BUILD_DIR:-$repo/build}/bench/editor/vorlund_editor_bench}
[ -x "$bench" ] || { echo "no benchmark at $bench: build the target vorlund_editor_bench" >&2; exit 1; }

# shellcheck disable=SC2016 # expanded by the inner shell, on the display
exec "$repo/bench/on-own-display.sh" bash -c 'exec "$0" --xserver-pid "$VORLUND_XSERVER_PID" "$@"' "$bench" "$@"
