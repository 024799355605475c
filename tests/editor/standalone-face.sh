#!/usr/bin/env bash
# Starts the Standalone app on the current X display (ctest runs under
# xvfb-run) with the given command, in the current folder and through PATH as
# a shell would, waits until its editor shows the meter face, and saves a
# screenshot of the whole screen for a person to look at.
#
#   standalone-face.sh <screenshot.png> <command> [argument ...]
set -euo pipefail
shot=$1
shift

if [ -z "${DISPLAY:-}" ]; then
  echo "no X display: run ctest under xvfb-run -a" >&2
  exit 1
fi

# A fresh home, so that no saved Standalone settings or web cache take part.
home=$(mktemp -d)
# In a process group of its own: the web view's child process outlives a
# killed app and would spin on, so the whole group goes at the end.
HOME=$home setsid "$@" >"$home/app.log" 2>&1 &
pid=$!
cleanup() {
  kill -TERM -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.5
  kill -KILL -- "-$pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

# The editor's web view: a 1024 x 512 window named after the program
# ("Vorlund" in the build, "vorlund" installed); prints its absolute position.
# The tree is read whole before it is searched: a window that goes while
# xwininfo walks the tree, or a reader that stops early, must not end the
# script under errexit and pipefail.
editor_position() {
  local tree
  tree=$(xwininfo -root -tree 2>/dev/null) || true
  awk 'tolower($0) ~ /"vorlund": \("vorlund" "vorlund"\)/ && $0 ~ / 1024x512\+/ && !found { print $NF; found = 1 }' <<<"$tree"
}

# Fraction of the editor's pixels near a colour.
fraction() {
  convert "$shot" -crop "1024x512$position" +repage -fuzz 4% \
    -fill '#00ff01' -opaque "$1" -fill black +opaque '#00ff01' -format '%[fx:mean.g]' info:
}

# Both waits share one deadline, inside the test's own time limit, so that a
# failure is reported here rather than cut off.
deadline=$((SECONDS + ${STANDALONE_FACE_SECONDS:-150}))

position=
while [ -z "$position" ] && [ $SECONDS -lt $deadline ]; do
  position=$(editor_position)
  [ -n "$position" ] || sleep 0.2
done
if [ -z "$position" ]; then
  echo "the Standalone showed no 1024 x 512 editor window" >&2
  cat "$home/app.log" >&2
  exit 1
fi

# The face is drawn once the page has loaded: mostly the dark skin's surface
# (#2d2d2d), with the accent (#D4537E) on the selected controls. The window can
# still move after it first appears (placed, then centred), so its position is
# read again with every screenshot.
surface= accent=
while [ $SECONDS -lt $deadline ]; do
  position=$(editor_position)
  if [ -z "$position" ] || ! import -window root "$shot" 2>/dev/null; then
    sleep 0.5
    continue
  fi
  surface=$(fraction '#2d2d2d')
  accent=$(fraction '#D4537E')
  if awk -v s="$surface" -v a="$accent" 'BEGIN { exit !(s > 0.4 && a > 0.002) }'; then
    echo "meter face shown at $position after $SECONDS s (surface $surface, accent $accent); screenshot: $shot"
    exit 0
  fi
  sleep 0.5
done

echo "no meter face in the editor at $position (surface $surface, accent $accent); screenshot: $shot" >&2
echo "the app's output:" >&2
cat "$home/app.log" >&2
echo "windows named Vorlund:" >&2
xwininfo -root -tree 2>/dev/null | grep -i '"vorlund"' >&2 || true
exit 1
