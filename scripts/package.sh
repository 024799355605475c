#!/usr/bin/env bash
# Builds the Debian package, vorlund_<version>_amd64.deb, into the build folder:
# set-up, the whole build (plug-ins, Standalone, analyzer, manual, man pages),
# then CPack. The version is the CMake project's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORLUND_BUILD_DIR:-$repo/build}

"$repo/scripts/setup.sh"
"$repo/scripts/build.sh"
cd "$build"
cpack -G DEB --config CPackConfig.cmake >/dev/null
deb=$(ls -t "$build"/vorlund_*_amd64.deb | head -n 1)
echo "package: $deb"
