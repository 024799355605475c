#!/usr/bin/env bash
# Fetches the JUCE 8 source that Debian 13 ships, applies Debian's patches, and
# links it into external/JUCE. The tree lives in a cache outside the clone so
# that a machine that has fetched it once does not fetch it again.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${VORLUND_CACHE:-$HOME/.cache/vorlund}
aptroot=$cache/apt-trixie
juce_dir=$cache/juce

if [ ! -f "$juce_dir/.vorlund-ready" ]; then
  mkdir -p "$aptroot/lists/partial" "$aptroot/cache/archives/partial" "$aptroot/src"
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
  dsc=$(ls "$aptroot"/src/juce_*.dsc | head -n 1)
  rm -rf "$juce_dir.tmp" "$juce_dir"
  # dpkg-source applies Debian's quilt series while extracting.
  dpkg-source --no-check -x "$dsc" "$juce_dir.tmp" >/dev/null
  # Debian's patch gives every LV2 plug-in a default URI that overrides our own.
  sed -i '/^#if JucePlugin_Build_LV2 && ! defined (JucePlugin_LV2URI)\r\?$/,/^#endif\r\?$/d' \
    "$juce_dir.tmp/modules/juce_audio_plugin_client/detail/juce_CheckSettingMacros.h"
  touch "$juce_dir.tmp/.vorlund-ready"
  mv "$juce_dir.tmp" "$juce_dir"
fi

# JUCE's web view loads WebKitGTK, GTK and GLib at run time by their
# development-package names (libgtk-3.so ...), which exist only where the -dev
# packages are installed. Load them by their runtime names, so that an
# installed plug-in shows its editor with the runtime packages alone.
webview=$juce_dir/modules/juce_gui_extra/native/juce_WebBrowserComponent_linux.cpp
for soname in libwebkit2gtk-4.1.so.0 libjavascriptcoregtk-4.1.so.0 libsoup-3.0.so.0 \
  libwebkit2gtk-4.0.so.37 libjavascriptcoregtk-4.0.so.18 libsoup-2.4.so.1 libgtk-3.so.0 libglib-2.0.so.0; do
  devname=${soname%.so.*}.so
  if grep -q "\"$devname\"" "$webview"; then
    sed -i "s/\"$devname\"/\"$soname\"/" "$webview"
  fi
done

mkdir -p "$repo/external"
ln -sfn "$juce_dir" "$repo/external/JUCE"
