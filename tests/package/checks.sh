# Named checks for the package scripts: each prints ok or FAIL with its name,
# and finish prints "N passed, N failed" and fails if any check did.
passed=0
failed=0

check() {
  local name=$1
  shift
  if "$@"; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    failed=$((failed + 1))
  fi
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# The plug-ins in $1 (a VST3 bundle) and $2 (an LV2 bundle) load and run
# through the hosting tests, as a host would load them.
hosted_plugins_work() {
  "$hosting_tests" --vst3="$1" --lv2="$2" --gtest_brief=1 >"$work/hosting.log" 2>&1 || {
    tail -n 30 "$work/hosting.log"
    return 1
  }
}

# The editor's manual search, run with $@, opens the file $expected_manual.
manual_search_finds() {
  local found
  found=$("$manual_probe" "$@") || return 1
  [ "$found" = "$expected_manual" ] || {
    echo "  found $found, expected $expected_manual"
    return 1
  }
}

# The command of the desktop entry $1, one argument a line, without its field
# codes (%f, %U, ...): what a menu launcher runs, looked up through PATH.
desktop_command() {
  python3 - "$1" <<'PY'
import shlex, sys
for line in open(sys.argv[1]):
    if line.startswith("Exec="):
        arguments = shlex.split(line[len("Exec="):].strip())
        print("\n".join(a for a in arguments if not (len(a) == 2 and a[0] == "%")))
        break
PY
}

# The Standalone, started by the command "$2 ..." from the folder $1 with
# $launch_path in front of PATH, shows the meter face (a screenshot is checked,
# not merely a process started).
standalone_face_when_started() {
  local folder=$1
  shift
  local log
  log=$work/standalone-$(basename "$1").log
  (cd "$folder" && PATH="$launch_path:$PATH" "$standalone_face" "$work/standalone.png" "$@") >"$log" 2>&1 || {
    tail -n 20 "$log"
    # The screenshot outlives the work folder, for a person to look at.
    local kept
    kept=$(mktemp --tmpdir vorlund-standalone-XXXXXX.png)
    cp "$work/standalone.png" "$kept" 2>/dev/null && echo "  screenshot: $kept"
    return 1
  }
}
