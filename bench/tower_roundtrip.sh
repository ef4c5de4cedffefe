#!/usr/bin/env bash
# Times SLT_SetLight round trips between the device library and a running
# virtual tower. Builds nothing: pass the build directory (default
# build/release) that holds bin/qvusb-virtual-tower and bin/tower_roundtrip_bench.
# Target: p99 under 1000 us.
set -euo pipefail

build_dir=${1:-build/release}
rounds=${2:-20000}
tower="$build_dir/bin/qvusb-virtual-tower"
bench="$build_dir/bin/tower_roundtrip_bench"
for binary in "$tower" "$bench"; do
  if [ ! -x "$binary" ]; then
    echo "missing $binary: build the release preset first" >&2
    exit 2
  fi
done

runtime_dir=$(mktemp -d)
tower_pid=
cleanup() {
  if [ -n "$tower_pid" ] && kill -0 "$tower_pid" 2>/dev/null; then
    kill -TERM "$tower_pid" 2>/dev/null || true
    wait "$tower_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime_dir"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$runtime_dir"
mkfifo "$runtime_dir/log"
"$tower" -platform offscreen --log >"$runtime_dir/log" 2>/dev/null &
tower_pid=$!

# Wait for the tower to accept connections, then let its log drain away.
exec 3<"$runtime_dir/log"
if ! read -r -t 15 first_line <&3 || [[ "$first_line" != listening* ]]; then
  echo "the virtual tower did not start" >&2
  exit 1
fi
cat <&3 >/dev/null &

echo "tower_roundtrip: $rounds SLT_SetLight round trips"
"$bench" "$rounds"
