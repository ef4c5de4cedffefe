#!/usr/bin/env python3
"""Checks the names of the project's sources against the convention in
.clang-tidy, with run-clang-tidy over the build's compile_commands.json.

Prints each name against the convention once (a header is seen by every file
that includes it), then how many each folder holds; fails when there is any.
Usage: naming_check.py SOURCE_DIR BUILD_DIR [JOBS]
"""
import collections
import os
import pathlib
import re
import subprocess
import sys

from include_order_check import ORDER

# The folders whose sources are checked: everything but generated code.
FOLDERS = ORDER + ["tests", "bench"]
COLOR = re.compile(r"\x1b\[[0-9;]*m")
WARNING = re.compile(r"^(/[^:]+):(\d+):(\d+): warning: (.*) \[readability-identifier-naming\]$")


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    build = pathlib.Path(sys.argv[2]).resolve()
    jobs = sys.argv[3] if len(sys.argv) > 3 else "2"
    if not (build / "compile_commands.json").is_file():
        print(f"naming_check: no compile_commands.json in {build}", file=sys.stderr)
        return 2
    files = f"^{re.escape(str(root))}/({'|'.join(FOLDERS)})/"
    # The build's -Werror would turn clang's own warnings, which GCC does not
    # give, into errors that stop the check of a file: they are left to GCC.
    run = subprocess.run(["run-clang-tidy", "-quiet", "-extra-arg=-Wno-error", "-p", str(build),
                          "-j", jobs, files], capture_output=True, text=True, check=False)
    output = COLOR.sub("", run.stdout)
    found = set()
    errors = [line for line in output.splitlines() if ": error: " in line]
    for line in output.splitlines():
        match = WARNING.match(line)
        if match:
            # A header reached as devlib/../common/x.h is counted once.
            path = pathlib.Path(os.path.normpath(match.group(1)))
            if path.is_relative_to(root) and not path.is_relative_to(build):
                found.add((str(path.relative_to(root)), int(match.group(2)), match.group(4)))
    if errors or (run.returncode != 0 and not found):
        # The tool's own failure (a file it cannot compile, a missing program)
        # is shown and never taken for a pass.
        sys.stderr.write("\n".join(errors) + "\n" + run.stderr[-4000:])
        return 2
    per_folder = collections.Counter(path.split("/")[0] for path, _, _ in found)
    for path, line, message in sorted(found):
        print(f"{path}:{line}: {message}")
    for folder, count in sorted(per_folder.items()):
        print(f"naming_check: {folder}/ {count}")
    print(f"naming_check: {len(found)} names against the convention")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
