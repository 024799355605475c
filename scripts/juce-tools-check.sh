#!/usr/bin/env bash
# JUCE's helper tools (juceaide) are configured once per build folder, against
# the JUCE tree they were made from. When external/JUCE points at a new tree
# (changed adjustments, see fetch-juce.sh), they must be configured afresh.
#
#   scripts/juce-tools-check.sh <build folder>
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
tools_cache=$1/JUCE/tools/CMakeCache.txt
if [ -f "$tools_cache" ] &&
  ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$(readlink -f "$repo/external/JUCE")" "$tools_cache"; then
  rm -rf "$1/JUCE/tools"
fi
