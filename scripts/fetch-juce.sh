#!/usr/bin/env bash
# Fetches the JUCE 8 source that Debian 13 ships, applies Debian's patches and
# our own adjustments, and links it into external/JUCE. The tree lives in a
# cache outside the clone so that a machine that has fetched it once does not
# fetch it again.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${VORLUND_CACHE:-$HOME/.cache/vorlund}
aptroot=$cache/apt-trixie
patches=$repo/scripts/juce-patches

# Debian's patch gives every LV2 plug-in a default URI that overrides our own.
lv2_uri_default='/^#if JucePlugin_Build_LV2 && ! defined (JucePlugin_LV2URI)\r\?$/,/^#endif\r\?$/d'

# The tree is named after our adjustments: a changed adjustment gives a fresh
# tree on any machine, and a tree that other clones use is never altered.
adjustments=$({
  printf '%s\n' "$lv2_uri_default"
  for p in "$patches"/*.patch; do
    printf '%s\n' "$(basename "$p")"
    cat "$p"
  done
} | sha256sum | cut -c1-16)
juce_dir=$cache/juce-$adjustments

download_source() {
  mkdir -p "$aptroot/lists/partial" "$aptroot/cache/archives/partial"
  cat > "$aptroot/sources.list" <<SRC
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
SRC
  apt_opts=(
    -o "Dir::Etc::SourceList=$aptroot/sources.list"
    -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$aptroot/lists"
    -o "Dir::Cache=$aptroot/cache"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root"
  )
  apt-get "${apt_opts[@]}" -qq update
  rm -rf "$aptroot/src" && mkdir -p "$aptroot/src"
  (cd "$aptroot/src" && apt-get "${apt_opts[@]}" -qq source --download-only juce)
}

# dpkg-source applies Debian's quilt series while extracting.
extract_source() {
  local dsc
  dsc=$(ls "$aptroot"/src/juce_*.dsc 2>/dev/null | head -n 1) || return 1
  [ -n "$dsc" ] || return 1
  rm -rf "$juce_dir.tmp"
  dpkg-source --no-check -x "$dsc" "$juce_dir.tmp" >/dev/null
}

# juceaide, JUCE's build helper, built once beside the tree for every build
# folder of every clone (JUCE_PREBUILT_JUCEAIDE; without it, each build folder
# would build its own while configuring). Unoptimised, without debug
# information and without the icon commands, which only Apple and Windows
# bundles use: it only writes a few generated files.
build_juceaide() {
  local tree=$1 tools
  tools=$(mktemp -d)
  CCACHE_DIR=${CCACHE_DIR:-$cache/ccache} CCACHE_NOHASHDIR=true \
    cmake -S "$tree" -B "$tools" -G Ninja -DJUCE_BUILD_HELPER_TOOLS=ON -DJUCEAIDE_WITHOUT_ICONS=ON \
      -DCMAKE_BUILD_TYPE=Quick -DCMAKE_C_FLAGS_QUICK=-O0 -DCMAKE_CXX_FLAGS_QUICK=-O0 \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  CCACHE_DIR=${CCACHE_DIR:-$cache/ccache} CCACHE_NOHASHDIR=true \
    cmake --build "$tools" --target juceaide --parallel "${VORLUND_JOBS:-$(nproc)}" >/dev/null
  cp "$tools/extras/Build/juceaide/juceaide_artefacts/Quick/juceaide" "$tree/juceaide"
  rm -rf "$tools"
}

# One set-up at a time: two would build the same tree.
mkdir -p "$cache"
exec 9>"$cache/.fetch-juce.lock"
flock 9

if [ ! -f "$juce_dir/.vorlund-ready" ]; then
  # The source package downloaded once serves every later tree.
  if ! extract_source; then
    download_source
    extract_source
  fi

  sed -i "$lv2_uri_default" \
    "$juce_dir.tmp/modules/juce_audio_plugin_client/detail/juce_CheckSettingMacros.h"

  for p in "$patches"/*.patch; do
    # JUCE's sources have CRLF line ends; the patches are kept plain.
    grep '^+++ b/' "$p" | cut -c7- | while read -r file; do
      sed -i 's/\r$//' "$juce_dir.tmp/$file"
    done
    patch -d "$juce_dir.tmp" -p1 --forward --batch --quiet < "$p"
  done

  build_juceaide "$juce_dir.tmp"
  touch "$juce_dir.tmp/.vorlund-ready"
  rm -rf "$juce_dir"
  mv "$juce_dir.tmp" "$juce_dir"
fi

mkdir -p "$repo/external"
ln -sfn "$juce_dir" "$repo/external/JUCE"
