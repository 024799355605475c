#!/usr/bin/env bash
# Runs the instances benchmark on a display of its own (bench/on-own-display.sh).
# Arguments go to the benchmark (see InstancesBench.cpp).
#
#   bench/hosting/run-instances-bench.sh [--instances 32] [--editors 4] [--seconds 10] [--format VST3|LV2]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
bench=${VORLUND_BUILD_DIR:-$repo/build}/bench/hosting/vorlund_instances_bench
[ -x "$bench" ] || { echo "no benchmark at $bench: build the target vorlund_instances_bench" >&2; exit 1; }
exec "$repo/bench/on-own-display.sh" "$bench" "$@"
