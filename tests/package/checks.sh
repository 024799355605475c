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
