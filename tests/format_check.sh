#!/bin/sh
# Fails when a C or C++ file of the repository is not formatted as the root
# .clang-format says. Usage: format_check.sh SOURCE_DIR
set -eu
cd "$1"
if ! command -v clang-format >/dev/null 2>&1; then
    echo "format_check: clang-format is not installed" >&2
    exit 1
fi
files=$(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ -z "$files" ]; then
    echo "format_check: git lists no C or C++ files under $1" >&2
    exit 1
fi
git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 clang-format --dry-run --Werror
echo "format_check: $(echo "$files" | wc -l) files formatted"
