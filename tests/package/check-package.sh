#!/usr/bin/env bash
# Checks the Debian package: its name, control fields and file list, lintian,
# and, unpacked into a staging root, its programs, man pages, plug-ins (loaded
# through the hosting tests) and the manual that the editor's search finds.
# With --standalone, only that the unpacked Standalone shows its face however
# a user starts it (slower: it starts the app four times).
#
#   check-package.sh <deb> <version> <hosting test binary> <manual probe> [--standalone]
set -uo pipefail
deb=$1
version=$2
hosting_tests=$3
manual_probe=$4
only_standalone=false
[ "${5:-}" = "--standalone" ] && only_standalone=true
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/root

named_by_version() { [ "$(basename "$deb")" = "vorlund_${version}_amd64.deb" ]; }

control_fields() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "  Depends: $depends"
  [ "$(dpkg-deb -f "$deb" Package)" = vorlund ] &&
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] &&
    [ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] &&
    # Found by dpkg-shlibdeps from what the binaries link ...
    grep -q 'libc6 (>= ' <<<"$depends" && grep -q 'libasound2 (>= ' <<<"$depends" &&
    grep -q 'libflac12 (>= ' <<<"$depends" && grep -q 'libcairo2 (>= ' <<<"$depends" &&
    grep -q 'libtag1v5' <<<"$depends" &&
    # ... and what the web view loads at run time.
    grep -q 'libwebkit2gtk-4.1-0' <<<"$depends" && grep -q 'libgtk-3-0' <<<"$depends"
}

file_list() {
  dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' | grep -v '/$' | sed 's|^\./||' |
    sed "s|$version|VERSION|g" | sort >"$work/files.txt"
  diff -u "$here/files.txt" "$work/files.txt"
}

lintian_reports_no_errors() {
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1
  local status=$?
  sed 's/^/  /' "$work/lintian.txt"
  return $status
}

no_search_paths_in_binaries() {
  local file bad=0
  while IFS= read -r -d '' file; do
    if readelf -d "$file" 2>/dev/null | grep -Eq '\((RPATH|RUNPATH)\)'; then
      echo "  $file has a library search path"
      bad=1
    fi
  done < <(find "$stage" -type f \( -name '*.so' -o -perm -u+x \) -print0)
  [ $bad -eq 0 ]
}

# The editor's web view loads WebKitGTK, GTK and GLib at run time; by their
# development-package names it would need the -dev packages installed.
web_view_libraries_by_runtime_names() {
  local file names=0
  for file in "$stage/usr/bin/vorlund" "$stage/usr/lib/vst3/Vorlund.vst3/Contents/x86_64-linux/Vorlund.so" \
    "$stage/usr/lib/lv2/Vorlund.lv2/libVorlund.so"; do
    strings -a "$file" >"$work/strings.txt"
    if grep -Eqx 'lib(webkit2gtk-4\.[01]|javascriptcoregtk-4\.[01]|soup-3\.0|soup-2\.4|gtk-3|glib-2\.0)\.so' "$work/strings.txt"; then
      echo "  $file loads a library by its -dev name"
      return 1
    fi
    grep -qx 'libwebkit2gtk-4.1.so.0' "$work/strings.txt" && names=$((names + 1))
  done
  [ $names -eq 3 ]
}

meter_reports_the_version() {
  [ "$("$stage/usr/bin/vorlund-meter" --version)" = "vorlund-meter $version" ]
}

man_pages_render() {
  local page
  for page in vorlund vorlund-meter; do
    MANWIDTH=80 man -l "$stage/usr/share/man/man1/$page.1.gz" 2>/dev/null >"$work/$page.txt" || return 1
    grep -q "^NAME" "$work/$page.txt" || return 1
  done
  grep -q "Exit status:" "$work/vorlund-meter.txt" && grep -q "^EXAMPLES" "$work/vorlund-meter.txt"
}

installed_manual_is_the_manual() {
  pdfinfo "$expected_manual" >"$work/manual-info.txt" && pdftotext "$expected_manual" "$work/manual.txt" &&
    grep -q "^Title: *Vorlund User Manual$" "$work/manual-info.txt" && grep -q "version $version" "$work/manual.txt"
}

mkdir -p "$stage"
dpkg -x "$deb" "$stage"

if $only_standalone; then
  # The Standalone shows its face however a user starts it, from a folder
  # that holds no vorlund: its executable must not be looked for there.
  standalone_face=$here/../editor/standalone-face.sh
  elsewhere=$work/elsewhere
  mkdir -p "$elsewhere" "$work/links"
  ln -s "$stage/usr/bin/vorlund" "$work/links/vorlund-link"
  launch_path=$stage/usr/bin:$work/links
  mapfile -t menu_command < <(desktop_command "$stage/usr/share/applications/vorlund.desktop")
  check "the Standalone shows its face started by its bare name through PATH" \
    standalone_face_when_started "$elsewhere" vorlund
  check "the Standalone shows its face started through a symlink" \
    standalone_face_when_started "$elsewhere" vorlund-link
  check "the Standalone shows its face started by a relative path" \
    standalone_face_when_started "$elsewhere" ../root/usr/bin/vorlund
  check "the Standalone shows its face started by its menu entry (${menu_command[*]})" \
    standalone_face_when_started "$elsewhere" "${menu_command[@]}"
  finish
  exit
fi

check "named vorlund_${version}_amd64.deb" named_by_version
check "control fields, with dependencies found by dpkg-shlibdeps" control_fields
check "file list" file_list
check "lintian reports no errors" lintian_reports_no_errors

expected_manual="$stage/usr/share/doc/vorlund/Vorlund User Manual.pdf"
check "no library search paths in the installed binaries" no_search_paths_in_binaries
check "the editor loads its web view's libraries by their runtime names" web_view_libraries_by_runtime_names
check "the installed vorlund-meter reports the version" meter_reports_the_version
check "the man pages render" man_pages_render
check "the installed manual is this version's manual" installed_manual_is_the_manual
check "the installed VST3 and LV2 load and run in a host" \
  hosted_plugins_work "$stage/usr/lib/vst3/Vorlund.vst3" "$stage/usr/lib/lv2/Vorlund.lv2"
check "the editor's manual search finds the installed manual" manual_search_finds --root="$stage"

finish
