#!/usr/bin/env bash
# Machine set-up, idempotent and quick when everything is in place: Debian
# packages, JUCE (with its build helper) and the npm packages.
#
#   scripts/setup.sh           what building the products needs
#   scripts/setup.sh --tests   also what the tests need
#   scripts/setup.sh --deep    also what the sanitized builds and fuzzing need
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

products=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config ccache dpkg-dev patch python3
  # JUCE on Linux
  libasound2-dev libjack-jackd2-dev ladspa-sdk libcurl4-openssl-dev
  libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
  libwebkit2gtk-4.1-dev libglu1-mesa-dev mesa-common-dev libgtk-3-dev
  # the system copies of the libraries Debian strips from JUCE
  zlib1g-dev libpng-dev libjpeg-dev libflac-dev libogg-dev libvorbis-dev
  # the engine's vector kernels, dispatched at run time
  libhwy-dev
  # vorlund-meter's loudness graphs, and the font they are lettered in
  libcairo2-dev fonts-dejavu-core
  # vorlund-meter's gain tags in FLAC, Ogg, MP3 and M4A files
  libtag1-dev
  # vorlund-meter's reader for every format FFmpeg decodes, and standard input
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  # a display for the LV2 and VST3 build steps, which load the plug-in
  xvfb xauth
  # the page build, and the manual, printed by headless chromium
  nodejs chromium
  # the man pages
  help2man
)
tests=(
  # test frameworks, the reference meter, the screen readers of the editor tests
  libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev libxdamage-dev
  xfonts-base x11-apps x11-utils imagemagick openbox
  # a session bus for the web views, as a desktop has
  dbus-daemon
  # reference decoders and encoders, and a second reader of the FLAC tags
  # vorlund-meter writes (metaflac)
  ffmpeg flac
  # the manual's and the Debian package's checks
  poppler-utils qpdf lintian fakeroot
  # vorlund-meter's batch recipes: GNU parallel on this machine and over SSH
  # (to an sshd the test starts on 127.0.0.1)
  parallel openssh-server
)
deep=(
  # the sanitized build and the fuzz targets (clang's runtimes and symbolizer)
  clang libclang-rt-14-dev llvm
  # vorlund-meter's Slurm recipe: a single-node Slurm that the test starts
  slurm-wlm munge
)

packages=("${products[@]}")
case "${1:-}" in
  "") ;;
  --tests) packages+=("${tests[@]}") ;;
  --deep) packages+=("${tests[@]}" "${deep[@]}") ;;
  *) echo "usage: $0 [--tests | --deep]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Wait for another apt run (unattended upgrades, a parallel set-up) rather
  # than failing on its lock.
  apt_lock=(-o DPkg::Lock::Timeout=900)
  apt-get "${apt_lock[@]}" update -qq
  apt-get "${apt_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$repo/scripts/fetch-juce.sh"

if [ -f "$repo/package-lock.json" ]; then
  stamp="$repo/node_modules/.vorlund-lock.sha256"
  want=$(sha256sum "$repo/package-lock.json" | cut -d' ' -f1)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    (cd "$repo" && npm ci --no-audit --no-fund --loglevel=error)
    echo "$want" > "$stamp"
  fi
fi
