#!/usr/bin/env bash
# Installs what is missing, builds the debug configuration with the sanitizers
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test
# With ccache (installed above), sources that did not change since the last
# build on this machine, in this clone or another, are not compiled again.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  # Paths relative to the clone, so that another clone finds the same objects.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
cmake --preset dev
cmake --build --preset dev -j "$(nproc)"
# Twice as many tests as cores: most end-to-end tests spend their time waiting
# (for a window, a broker, a browser), each on a display and a runtime folder
# of its own; the few that keep cores busy say so (PROCESSORS).
ctest --preset dev -j "$(($(nproc) * 2))"
