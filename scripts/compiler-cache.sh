# Sourced by the build scripts (with $repo set): the compiler cache lives
# outside the clone, beside JUCE, and every clone and configuration shares it.
cache=${VORLUND_CACHE:-$HOME/.cache/vorlund}
export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
export CCACHE_BASEDIR=$repo
# Debug information carries the build folder; leaving it out of the cache key
# lets another clone (CI's) reuse these objects.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
