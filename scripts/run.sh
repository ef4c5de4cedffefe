#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it: on the virtual
# tower when no device library of a maker is installed, and on a virtual
# display when there is no display.
#
#   run.sh              install, build the release configuration, run
#   run.sh --no-build   run what is already built (in $QV_BUILD_DIR, by
#                       default build/release), installing and building nothing
set -euo pipefail
cd "$(dirname "$0")/.."

build=yes
case ${1:-} in
  "") ;;
  --no-build) build=no ;;
  *)
    echo "usage: $0 [--no-build]" >&2
    exit 2
    ;;
esac
build_dir=${QV_BUILD_DIR:-build/release}
bin=$build_dir/bin

if [ $build = yes ]; then
  ./scripts/install-deps.sh run
  # The benchmarks need Google Benchmark, which only testing installs.
  benchmarks=OFF
  if dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q 'install ok installed'; then
    benchmarks=ON
  fi
  cmake --preset release -DQV_BUILD_BENCHMARKS=$benchmarks >/dev/null
  cmake --build --preset release -j "$(nproc)"
fi
if [ ! -x "$bin/qvusb-demo" ]; then
  echo "$bin/qvusb-demo is not built; run $0 without --no-build." >&2
  exit 1
fi

# Everything started here ends when the script does, whatever ends it: first
# the programs (so that none sees its display go away), then the window
# manager, last the virtual display.
programs=()
display_pids=()
scratch=$(mktemp -d)
stop() {
  local pid
  for pid in "$@"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "$@"; do
    wait "$pid" 2>/dev/null || true
  done
}
cleanup() {
  trap - EXIT INT TERM HUP
  stop ${programs[@]+"${programs[@]}"}
  local i
  for ((i = ${#display_pids[@]} - 1; i >= 0; i--)); do
    stop "${display_pids[i]}"
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if ! command -v Xvfb >/dev/null; then
    echo "No display found, and Xvfb is not installed to make one." >&2
    exit 1
  fi
  # Xvfb picks a free display number itself and writes it to descriptor 3 once
  # it accepts clients. Its own session keeps a Ctrl+C in the terminal from
  # reaching it before the programs have closed their windows.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  display_pids+=($!)
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    if ! kill -0 "${display_pids[0]}" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  number=$(tr -dc '0-9' <"$scratch/display")
  if [ -z "$number" ]; then
    echo "Xvfb could not start a virtual display:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=:$number
  unset WAYLAND_DISPLAY
  echo "No display found: running on the virtual display $DISPLAY (Xvfb, 1280x1024)."
  for wm in openbox xfwm4 fluxbox icewm twm; do
    if command -v "$wm" >/dev/null; then
      setsid "$wm" >/dev/null 2>&1 &
      display_pids+=($!)
      echo "Window manager: $wm."
      break
    fi
  done
  echo "To look at it: DISPLAY=$DISPLAY import -window root shot.png (ImageMagick),"
  echo "or x11vnc -display $DISPLAY and a VNC viewer."
fi

# A maker's library in LD_LIBRARY_PATH or the system's library path is used as
# it is; otherwise the bundled library drives the virtual tower.
bundled=$(realpath -m "$build_dir/lib/qvusb-demo/libUSB_ZEM_Tower.so")
maker_library=""
# As the programs look: the first absolute folder that has it (an empty or
# relative element would mean the current folder, and the programs skip it).
IFS=':;' read -r -a ld_dirs <<<"${LD_LIBRARY_PATH:-}"
for dir in ${ld_dirs[@]+"${ld_dirs[@]}"}; do
  if [[ $dir == /* ]] && [ -e "$dir/libUSB_ZEM_Tower.so" ]; then
    if [ "$(realpath -m "$dir/libUSB_ZEM_Tower.so")" != "$bundled" ]; then
      maker_library="$dir/libUSB_ZEM_Tower.so"
    fi
    break
  fi
done
if [ -z "$maker_library" ]; then
  # The program's RUNPATH would find the bundled library before the system's
  # folders, so a maker's library installed there is named explicitly.
  system_library=$(ldconfig -p 2>/dev/null | awk '/libUSB_ZEM_Tower\.so /{print $NF; exit}')
  if [ -n "$system_library" ]; then
    maker_library=$system_library
    system_dir=$(dirname "$system_library")
    export LD_LIBRARY_PATH="$system_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  fi
fi
if [ -n "$maker_library" ]; then
  echo "Using the device library $maker_library."
fi
if [ -z "$maker_library" ] && [ -x "$bin/qvusb-virtual-tower" ]; then
  echo "Starting the virtual tower."
  "$bin/qvusb-virtual-tower" &
  programs+=($!)
  sleep 1
fi

# In the background, so that a signal to this script is handled at once.
"$bin/qvusb-demo" &
demo=$!
programs=("$demo" ${programs[@]+"${programs[@]}"})
status=0
wait "$demo" || status=$?
exit $status
