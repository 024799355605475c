#!/usr/bin/env bash
# Runs the libFuzzer targets of the sanitized build, one after the other.
#
#   scripts/fuzz.sh [seconds] [target ...]   fuzz each target for the given time
#                                            (default 60 s; default all targets)
#   scripts/fuzz.sh --seeds [target ...]     run each target over its seeds once
#
# Targets: state, page-events, audio-file, loudness-writing. This script builds nothing: the
# targets come from the sanitized build folder that scripts/build-sanitized.sh
# makes (VORLUND_ASAN_BUILD_DIR, default build-asan). Each fuzzing run first
# replays the seeds, so a kept finding whose fix went missing fails at once,
# then grows <build>/fuzz/corpus/<target>/ from the seeds in fuzz/seeds/<target>/
# and writes findings and a log to <build>/fuzz/findings/<target>/. The exit
# status is non-zero when any target found something; the findings are named.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_ASAN_BUILD_DIR:-$repo/build-asan}
all_targets=(state page-events audio-file loudness-writing)

usage() {
  echo "usage: $0 [seconds] [target ...] | $0 --seeds [target ...]" >&2
  echo "targets: ${all_targets[*]}" >&2
  exit 2
}

seeds_only=0
seconds=60
if [ "${1:-}" = "--seeds" ]; then
  seeds_only=1
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
elif [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
  usage
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

binary_of() { echo "$build/fuzz/vorlund_fuzz_${1//-/_}"; }

for target in "${targets[@]}"; do
  case " ${all_targets[*]} " in
    *" $target "*) ;;
    *) echo "fuzz.sh: unknown target '$target'" >&2; usage ;;
  esac
  if [ ! -x "$(binary_of "$target")" ]; then
    echo "fuzz.sh: $(binary_of "$target") is missing; build the sanitized targets first" \
      "with scripts/build-sanitized.sh (or set VORLUND_ASAN_BUILD_DIR)" >&2
    exit 2
  fi
done

# Every sanitizer report stops the target, and libFuzzer keeps the input.
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
limits=(-timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=512)

failed=()

# The seeds alone, each run once.
replay_seeds() {
  local target=$1 findings=$2
  local seeds=("$repo/fuzz/seeds/$target"/*)
  [ -e "${seeds[0]}" ] || return 0
  local log
  log="$findings/seeds-$(date +%Y%m%d-%H%M%S).log"
  if "$(binary_of "$target")" "${limits[@]}" -artifact_prefix="$findings/" "${seeds[@]}" >"$log" 2>&1; then
    echo "$target: ${#seeds[@]} seeds pass"
  else
    echo "$target: a seed fails (log: $log)"
    grep -m 3 -E "^(vorlund fuzz check failed|SUMMARY|==[0-9]+==ERROR)" "$log" | sed 's/^/  /'
    failed+=("$target")
    return 1
  fi
}

fuzz() {
  local target=$1 findings=$2
  local corpus=$build/fuzz/corpus/$target
  local log
  log="$findings/fuzz-$(date +%Y%m%d-%H%M%S).log"
  mkdir -p "$corpus"
  local before
  before=$(ls "$findings")

  # One process; new inputs go to the first folder, the seeds stay as they are.
  local started=$SECONDS
  "$(binary_of "$target")" "$corpus" "$repo/fuzz/seeds/$target" \
    -dict="$repo/fuzz/$target.dict" -max_total_time="$seconds" "${limits[@]}" \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1
  local status=$?
  local elapsed=$((SECONDS - started))

  local new
  new=$(comm -13 <(echo "$before") <(ls "$findings") | grep -E '^(crash|leak|timeout|oom)-' || true)
  local runs speed
  runs=$(grep -m 1 '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  speed=$(grep -m 1 '^stat::average_exec_per_sec' "$log" | awk '{print $2}')
  echo "$target: ${runs:-?} runs in ${elapsed} s (${speed:-?}/s), corpus $(find "$corpus" -type f | wc -l) files, log $log"
  if [ $status -ne 0 ] || [ -n "$new" ]; then
    echo "$target: FOUND SOMETHING (exit status $status)"
    grep -m 3 -E "^(vorlund fuzz check failed|SUMMARY|==[0-9]+==ERROR)" "$log" | sed 's/^/  /'
    for f in $new; do echo "  finding: $findings/$f"; done
    failed+=("$target")
  fi
}

for target in "${targets[@]}"; do
  findings=$build/fuzz/findings/$target
  mkdir -p "$findings"
  # A failing seed would stop the fuzzer at once; its log says enough.
  if replay_seeds "$target" "$findings" && [ $seeds_only -eq 0 ]; then
    fuzz "$target" "$findings"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: nothing found"
