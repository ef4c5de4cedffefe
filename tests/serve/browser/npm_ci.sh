#!/bin/sh
# Installs the browser test's npm packages from the committed lock file into a
# folder of the build tree, once for each version of the lock file. Nothing
# downloads a browser: the test drives Debian's chromium.
#
#   npm_ci.sh <source folder> <install folder>
set -eu
src=$1
dest=$2
for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "npm_ci.sh: $tool is missing; ./scripts/install-deps.sh test installs it" >&2
    exit 1
  fi
done
mkdir -p "$dest"
if [ -d "$dest/node_modules" ] && cmp -s "$src/package-lock.json" "$dest/installed-lock.json"; then
  echo "npm packages in $dest are up to date"
  exit 0
fi
rm -f "$dest/installed-lock.json"
cp "$src/package.json" "$src/package-lock.json" "$dest/"
cd "$dest"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund
# Marked only after a complete install, so that a broken one is redone.
cp package-lock.json installed-lock.json
