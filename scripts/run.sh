#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it: on the virtual
# tower when no device library of a maker is installed, and on a virtual
# display when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
bin=build/release/bin

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  display=:97
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  sleep 1
  echo "No display found: running on the virtual display $DISPLAY (Xvfb)."
fi

# A maker's library in LD_LIBRARY_PATH or the system's library path is used as
# it is; otherwise the bundled library drives the virtual tower.
maker_library=""
ld_path=${LD_LIBRARY_PATH:-}
for dir in ${ld_path//:/ }; do
  [ -e "$dir/libUSB_ZEM_Tower.so" ] && maker_library="$dir/libUSB_ZEM_Tower.so"
done
if [ -z "$maker_library" ]; then
  # The program's RUNPATH would find the bundled library before the system's
  # folders, so a maker's library installed there is named explicitly.
  system_library=$(ldconfig -p 2>/dev/null | awk '/libUSB_ZEM_Tower\.so /{print $NF; exit}')
  if [ -n "$system_library" ]; then
    maker_library=$system_library
    export LD_LIBRARY_PATH="$(dirname "$system_library")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  fi
fi
if [ -n "$maker_library" ]; then
  echo "Using the device library $maker_library."
fi
if [ -z "$maker_library" ] && [ -x "$bin/qvusb-virtual-tower" ]; then
  echo "Starting the virtual tower."
  "$bin/qvusb-virtual-tower" &
  pids+=($!)
  sleep 1
fi

"$bin/qvusb-demo"
