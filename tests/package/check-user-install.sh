#!/usr/bin/env bash
# Checks scripts/install.sh --user and --uninstall for a fresh user (a
# temporary HOME): where everything goes, that the installed plug-ins load in a
# host, that the editor's manual search finds the per-user manual, and that
# uninstalling leaves no file behind. With --standalone, only that the
# installed Standalone shows its face by its bare name and by its menu entry
# (slower: it starts the app twice).
#
#   check-user-install.sh <repo> <build dir> <version> <hosting test binary> <manual probe> [--standalone]
set -uo pipefail
repo=$1
build=$2
version=$3
hosting_tests=$4
manual_probe=$5
only_standalone=false
[ "${6:-}" = "--standalone" ] && only_standalone=true
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
unset XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME"
expected_manual="$HOME/.config/Application Support/HALVORIN/Documentation/Vorlund User Manual.pdf"

installs() {
  VORLUND_BUILD_DIR=$build "$repo/scripts/install.sh" --user >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    return 1
  }
}

everything_in_its_place() {
  local missing=0 path
  for path in .vst3/Vorlund.vst3/Contents/x86_64-linux/Vorlund.so .lv2/Vorlund.lv2/manifest.ttl \
    .local/bin/vorlund .local/bin/vorlund-meter \
    ".config/Application Support/HALVORIN/Documentation/Vorlund User Manual.pdf" \
    .local/share/applications/vorlund.desktop .local/share/icons/hicolor/scalable/apps/vorlund.svg \
    .local/share/man/man1/vorlund.1.gz .local/share/man/man1/vorlund-meter.1.gz .local/share/doc/vorlund/copyright; do
    if [ ! -e "$HOME/$path" ]; then
      echo "  missing ~/$path"
      missing=1
    fi
  done
  [ $missing -eq 0 ] && [ -x "$HOME/.local/bin/vorlund" ]
}

menu_entry_runs_the_installed_app() {
  grep -qx "Exec=\"$HOME/.local/bin/vorlund\"" "$HOME/.local/share/applications/vorlund.desktop"
}

meter_reports_the_version() {
  [ "$("$HOME/.local/bin/vorlund-meter" --version)" = "vorlund-meter $version" ]
}

uninstall_leaves_no_file() {
  "$repo/scripts/install.sh" --user --uninstall >/dev/null || return 1
  local left
  left=$(find "$HOME" -mindepth 1 -not -type d)
  [ -z "$left" ] || {
    echo "  left behind: $left"
    return 1
  }
  [ ! -e "$HOME/.config/Application Support" ]
}

check "install.sh --user installs" installs

if $only_standalone; then
  # From a folder that holds no vorlund.
  standalone_face=$here/../editor/standalone-face.sh
  mkdir -p "$work/elsewhere"
  launch_path=$HOME/.local/bin
  mapfile -t menu_command < <(desktop_command "$HOME/.local/share/applications/vorlund.desktop")
  check "the per-user Standalone shows its face started by its bare name" \
    standalone_face_when_started "$work/elsewhere" vorlund
  check "the per-user Standalone shows its face started by its menu entry" \
    standalone_face_when_started "$work/elsewhere" "${menu_command[@]}"
  check "install.sh --user --uninstall leaves no file behind" uninstall_leaves_no_file
  finish
  exit
fi
check "everything in its per-user place" everything_in_its_place
check "the menu entry runs the installed app" menu_entry_runs_the_installed_app
check "the installed vorlund-meter reports the version" meter_reports_the_version
check "the per-user VST3 and LV2 load and run in a host" \
  hosted_plugins_work "$HOME/.vst3/Vorlund.vst3" "$HOME/.lv2/Vorlund.lv2"
check "the editor's manual search finds the per-user manual" manual_search_finds

check "install.sh --user --uninstall leaves no file behind" uninstall_leaves_no_file
check "after uninstalling, the manual search finds no manual" bash -c '! "$0" >/dev/null 2>&1' "$manual_probe"
finish
