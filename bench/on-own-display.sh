#!/usr/bin/env bash
# Runs a command on a display of its own (Xvfb, 24-bit, with openbox as the
# window manager a host's desktop would have), in a process group of its own,
# then ends every process it started. The command finds the X server's
# process id in VORLUND_XSERVER_PID, to count its CPU time.
#
#   bench/on-own-display.sh <command> [argument ...]
set -euo pipefail
work=$(mktemp -d)
xpid= wmpid= group=
cleanup() {
  # A benchmark ends its own web-view processes; its process group covers one
  # that died before it could.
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

# Windows are placed once openbox manages the screen, which it announces on
# the root window.
openbox >"$work/openbox.log" 2>&1 &
wmpid=$!
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
for _ in $(seq 300); do managed && break; sleep 0.1; done
managed || { cat "$work/openbox.log" >&2; exit 1; }

HOME=$work VORLUND_XSERVER_PID=$xpid setsid "$@" &
group=$!
status=0
wait "$group" || status=$?
exit "$status"
