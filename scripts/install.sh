#!/usr/bin/env bash
# Installs Vorlund for the current user, without root, from this tree's build:
#
#   ./scripts/main.sh                          # build everything first (once)
#   ./scripts/install.sh --user                # install
#   ./scripts/install.sh --user --uninstall    # remove it again
#
# The plug-ins go to ~/.vst3 and ~/.lv2, the programs to ~/.local/bin, the
# manual where the editor's "?" button finds a per-user copy, and the menu
# entry, icon and man pages under ~/.local/share. For a machine-wide install
# use the Debian package (./scripts/package.sh).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_BUILD_DIR:-$repo/build}

usage() { sed -n '2,12s/^# \{0,1\}//p' "$0"; }
per_user=false
uninstall=false
for arg in "$@"; do
  case $arg in
    --user) per_user=true ;;
    --uninstall) uninstall=true ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
if ! $per_user; then
  echo "install.sh: give --user; for a machine-wide install use the Debian package (./scripts/package.sh)" >&2
  exit 2
fi

config=${XDG_CONFIG_HOME:-$HOME/.config}
data=${XDG_DATA_HOME:-$HOME/.local/share}
bin=$HOME/.local/bin
manual_dir="$config/Application Support/HALVORIN/Documentation"

# Each installed item: its place in the tree the install rules lay out (as the
# package does under /usr), then its place for one user.
items=(
  "lib/vst3/Vorlund.vst3|$HOME/.vst3/Vorlund.vst3"
  "lib/lv2/Vorlund.lv2|$HOME/.lv2/Vorlund.lv2"
  "bin/vorlund|$bin/vorlund"
  "bin/vorlund-meter|$bin/vorlund-meter"
  "share/doc/vorlund/Vorlund User Manual.pdf|$manual_dir/Vorlund User Manual.pdf"
  "share/doc/vorlund/copyright|$data/doc/vorlund/copyright"
  "share/applications/vorlund.desktop|$data/applications/vorlund.desktop"
  "share/icons/hicolor/scalable/apps/vorlund.svg|$data/icons/hicolor/scalable/apps/vorlund.svg"
  "share/man/man1/vorlund.1.gz|$data/man/man1/vorlund.1.gz"
  "share/man/man1/vorlund-meter.1.gz|$data/man/man1/vorlund-meter.1.gz"
)

# Folders of ours that are left empty by an uninstall.
remove_empty_folders() {
  for dir in "$manual_dir" "$config/Application Support/HALVORIN" "$config/Application Support" "$data/doc/vorlund"; do
    if [ -d "$dir" ]; then rmdir --ignore-fail-on-non-empty "$dir"; fi
  done
}

if $uninstall; then
  for item in "${items[@]}"; do
    rm -rf "${item#*|}"
  done
  remove_empty_folders
  echo "Vorlund is uninstalled for $(id -un)."
  exit 0
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "install.sh: no build in $build: run ./scripts/main.sh first" >&2
  exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage" --strip >/dev/null

for item in "${items[@]}"; do
  from="$stage/${item%%|*}"
  to=${item#*|}
  if [ ! -e "$from" ]; then
    echo "install.sh: the build did not install ${item%%|*}" >&2
    exit 1
  fi
  rm -rf "$to"
  mkdir -p "$(dirname "$to")"
  mv "$from" "$to"
done
# The desktop's menu may not search ~/.local/bin.
sed -i "s|^Exec=.*|Exec=\"$bin/vorlund\"|" "$data/applications/vorlund.desktop"

echo "Vorlund is installed for $(id -un):"
for item in "${items[@]}"; do
  echo "  ${item#*|}"
done
case ":$PATH:" in
  *":$bin:"*) ;;
  *) echo "Add $bin to your PATH to run vorlund and vorlund-meter by name." ;;
esac
