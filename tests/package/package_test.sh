#!/usr/bin/env bash
# Builds the Debian package from a release copy of the source, then checks it
# as a user would get it: its control fields, its files once unpacked, the
# unpacked programs running on Xvfb with no help from the environment, and
# lintian's verdict (errors fail, warnings are only shown).
#
#   package_test.sh <source dir> <scratch dir>
#
# The scratch dir keeps the release build, so a second run rebuilds only what
# changed.

# The checks run as sh -c '...' with their values passed as $0, $1, so the
# single quotes are meant; check() calls the helpers it is given.
# shellcheck disable=SC2016,SC2317
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 <source dir> <scratch dir>" >&2
    exit 2
fi
src=$(cd "$1" && pwd) || exit 2
mkdir -p "$2" && scratch=$(cd "$2" && pwd) || exit 2
build=$scratch/build
root=$scratch/root
here=$(cd "$(dirname "$0")" && pwd)

passed=0
failed=0
pass() {
    passed=$((passed + 1))
    echo "PASS $1"
}
fail() {
    failed=$((failed + 1))
    echo "FAIL $1"
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}
# check <name> <command...>: one line per check, the command's output on failure.
check() {
    local name=$1 out
    shift
    if out=$("$@" 2>&1); then
        pass "$name"
    else
        fail "$name"
        [ -z "$out" ] || printf '%s\n' "$out" | sed 's/^/    /'
    fi
}

echo "== release build in $build"
rm -f "$build"/qvusb-demo_*.deb
# Compiled as the release preset compiles: each target's sources at once, which
# reads the Qt headers a few times instead of once per file.
if ! cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF \
    -DQV_BUILD_BENCHMARKS=OFF -DCMAKE_UNITY_BUILD=ON -DCMAKE_INSTALL_PREFIX=/usr \
    >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log"
    fail "configure"
    finish
fi
# With tests and benchmarks off, "all" is the three shipped programs and their
# static pieces; cpack would build it anyway.
if ! cmake --build "$build" -j2; then
    fail "build"
    finish
fi
if ! (cd "$build" && cpack -G DEB); then
    fail "cpack"
    finish
fi
arch=$(dpkg --print-architecture)
deb=$build/qvusb-demo_1.0.0_${arch}.deb
if [ ! -f "$deb" ]; then
    fail "the package is $deb; cpack made: $(ls "$build"/*.deb 2>/dev/null)"
    finish
fi
pass "cpack made $(basename "$deb")"

echo "== control fields"
field_is() { [ "$(dpkg-deb -f "$deb" "$1")" = "$2" ] || { dpkg-deb -f "$deb" "$1"; false; }; }
check "Package is qvusb-demo" field_is Package qvusb-demo
check "Version is 1.0.0" field_is Version 1.0.0
check "Architecture is $arch" field_is Architecture "$arch"
check "Section is electronics" field_is Section electronics
check "Maintainer is a name and an address" \
    sh -c 'dpkg-deb -f "$0" Maintainer | grep -E "^[^<]+ <[^@ ]+@[^> ]+>$"' "$deb"
check "Description has a summary and a long text" \
    sh -c '[ "$(dpkg-deb -f "$0" Description | wc -l)" -ge 3 ]' "$deb"
# dpkg-shlibdeps' work: the Qt libraries the programs link, with versions.
for dep in 'libqt6widgets6 (>= ' 'libqt6network6 (>= ' 'libc6 (>= ' qt6-qpa-plugins libqt6svg6; do
    check "Depends names $dep" sh -c 'dpkg-deb -f "$0" Depends | grep -F "$1"' "$deb" "$dep"
done

echo "== unpacked files"
rm -rf "$root"
dpkg-deb -x "$deb" "$root" || {
    fail "dpkg-deb -x"
    finish
}
apps=$root/usr/share/applications
icons=$root/usr/share/icons/hicolor/scalable/apps
check "desktop entries are valid" \
    desktop-file-validate "$apps/qvusb-demo.desktop" "$apps/qvusb-virtual-tower.desktop"
check "metainfo is valid" \
    appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.qvusb.Demo.metainfo.xml"
# Each entry must start a packaged program and show a packaged icon.
for entry in "$apps"/qvusb-demo.desktop "$apps"/qvusb-virtual-tower.desktop; do
    exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    check "$(basename "$entry") starts usr/bin/$exe" test -x "$root/usr/bin/$exe"
    check "$(basename "$entry") shows $icon.svg" test -s "$icons/$icon.svg"
done
check "copyright and changelog.gz are in the doc folder" \
    sh -c 'test -s "$0/copyright" && gzip -t "$0/changelog.gz"' "$root/usr/share/doc/qvusb-demo"

# The device library lives in a private folder, where the loader looks only
# because the program's RUNPATH, relative to the program, leads there.
libs=$(cd "$root" && find . -name 'libUSB_ZEM_Tower.so*')
lib=$root/${libs#./}
check "one device library, in usr/lib/.../qvusb-demo: $libs" \
    sh -c 'case "$0" in ./usr/lib/*/qvusb-demo/libUSB_ZEM_Tower.so|./usr/lib/qvusb-demo/libUSB_ZEM_Tower.so) ;; *) false ;; esac' "$libs"
check "the device library is not executable (0644)" sh -c 'stat -c %a "$0" | grep -x 644' "$lib"
runpath=$(readelf -d "$root/usr/bin/qvusb-demo" | sed -n 's/.*Library runpath: \[\(.*\)\]/\1/p')
check "RUNPATH '$runpath' is relative to the program" \
    sh -c 'case "$0" in "\$ORIGIN/"*) ;; *) false ;; esac' "$runpath"
check "RUNPATH leads to the device library" \
    sh -c '[ "$(realpath -m "$0")" = "$(dirname "$(realpath "$1")")" ]' \
    "$root/usr/bin/${runpath#\$ORIGIN/}" "$lib"
for elf in "$root/usr/bin/qvusb-demo" "$root/usr/bin/qvusb-virtual-tower" "$lib"; do
    check "$(basename "$elf") is stripped" sh -c 'file -b "$0" | grep ", stripped"' "$elf"
done

echo "== qvusb-ctl"
ctl=$root/usr/bin/qvusb-ctl
check "usr/bin/qvusb-ctl is there and stripped" sh -c 'test -x "$0" && file -b "$0" | grep ", stripped"' "$ctl"
ctl_runpath=$(readelf -d "$ctl" | sed -n 's/.*Library runpath: \[\(.*\)\]/\1/p')
check "qvusb-ctl's RUNPATH '$ctl_runpath' leads to the device library" \
    sh -c 'case "$0" in "\$ORIGIN/"*) ;; *) false ;; esac && [ "$(realpath -m "$1")" = "$(dirname "$(realpath "$2")")" ]' \
    "$ctl_runpath" "$root/usr/bin/${ctl_runpath#\$ORIGIN/}" "$lib"
check "qvusb-ctl links no Qt" sh -c '! readelf -d "$0" | grep -i "NEEDED.*qt"' "$ctl"
check "qvusb-ctl's manual page is in man1" gzip -t "$root/usr/share/man/man1/qvusb-ctl.1.gz"
check "qvusb-ctl's bash completion is where bash-completion looks" \
    sh -c 'bash -c "source \"\$0\" && complete -p qvusb-ctl" "$0"' \
    "$root/usr/share/bash-completion/completions/qvusb-ctl"
check "the unpacked qvusb-ctl says its version" \
    sh -c '[ "$(env -u LD_LIBRARY_PATH "$0" --version)" = "qvusb-ctl 1.0.0" ]' "$ctl"
# With no tower running, the bundled library (found through the RUNPATH alone)
# answers Undetected.
check "the unpacked qvusb-ctl finds its library and reports no tower" \
    sh -c 'd=$(mktemp -d) && out=$(env -u LD_LIBRARY_PATH XDG_RUNTIME_DIR="$d" "$0" status); s=$?; rm -rf "$d"; [ "$out" = Undetected ] && [ $s -eq 1 ]' "$ctl"

echo "== qvusb-serve"
serve=$root/usr/bin/qvusb-serve
check "usr/bin/qvusb-serve is there and stripped" sh -c 'test -x "$0" && file -b "$0" | grep ", stripped"' "$serve"
check "qvusb-serve links no Qt" sh -c '! readelf -d "$0" | grep -i "NEEDED.*qt"' "$serve"
check "qvusb-serve's manual page is in man1" gzip -t "$root/usr/share/man/man1/qvusb-serve.1.gz"
check "qvusb-serve's user unit starts the installed program" \
    grep -qx "ExecStart=/usr/bin/qvusb-serve" "$root/usr/lib/systemd/user/qvusb-serve.service"
check "the unpacked qvusb-serve says its version" \
    sh -c '[ "$(env -u LD_LIBRARY_PATH "$0" --version)" = "qvusb-serve 1.0.0" ]' "$serve"

echo "== the unpacked programs on Xvfb, without LD_LIBRARY_PATH"
if env -u LD_LIBRARY_PATH python3 "$here/package_e2e.py" "$root"; then
    pass "the unpacked demo drives the unpacked tower"
else
    fail "the unpacked demo drives the unpacked tower"
fi

echo "== the menu entry on Xvfb: the demo with the virtual tower beside it"
check "the launcher's manual page points to the demo's" \
    sh -c 'zcat "$0" | grep -qx ".so man1/qvusb-demo.1"' "$root/usr/share/man/man1/qvusb-demo-launch.1.gz"
# A copy of the device library elsewhere stands in for a maker's.
mkdir -p "$scratch/maker" && cp "$lib" "$scratch/maker/libUSB_ZEM_Tower.so"
if env -u LD_LIBRARY_PATH python3 "$here/../e2e/menu_start_e2e.py" "$root/usr" "$scratch/maker"; then
    pass "the menu entry starts the demo with the tower beside it"
else
    fail "the menu entry starts the demo with the tower beside it"
fi

echo "== lintian"
if command -v lintian >/dev/null; then
    # lintian fails on errors only (or on failing itself); warnings are shown.
    if lintian --tag-display-limit 0 --display-info --fail-on error "$deb"; then
        pass "lintian reports no errors"
    else
        fail "lintian reports errors"
    fi
else
    fail "lintian is not installed"
fi

finish
