#!/usr/bin/env bash
# Installs from Debian's archive what the program needs, and nothing it does
# not. Safe to run again: it does nothing when everything is present.
#
#   install-deps.sh run    building and running: compiler, CMake, Qt, the
#                          Wayland platform, Xvfb for a machine without display
#   install-deps.sh test   all of that, and what the tests, the benchmarks and
#                          the package check use (the default)
set -euo pipefail

mode=${1:-test}
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-wayland
  qt6-multimedia-dev libfontconfig-dev
  libcli11-dev fonts-dejavu-core xvfb xauth
  libmicrohttpd-dev nlohmann-json3-dev libmosquitto-dev
)
test_packages=(
  ccache clang-format clang-tidy libgtest-dev libgmock-dev libbenchmark-dev
  xdotool imagemagick x11-utils openbox weston python3 python3-xcffib python3-jsonschema jq
  desktop-file-utils appstream dpkg-dev file lintian time procps groff-base
  iproute2 uidmap openssl mosquitto mosquitto-clients
)
# The web page's test drives Debian's chromium from Node; a machine that has its
# own node (with its npm) keeps it.
test_packages+=(chromium)
if ! command -v node >/dev/null 2>&1; then
  test_packages+=(nodejs npm)
elif ! command -v npm >/dev/null 2>&1; then
  test_packages+=(npm)
fi
case $mode in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
fi

# The CMake presets need CMake 3.25 (Debian 12, Ubuntu 23.04 and later).
version=$(cmake --version | awk 'NR == 1 {print $3}')
if [ "$(printf '%s\n' 3.25 "$version" | sort -V | head -n 1)" != 3.25 ]; then
  echo "CMake $version is too old: the build needs 3.25 or later (Debian 12, Ubuntu 23.04 or later)." >&2
  exit 1
fi
