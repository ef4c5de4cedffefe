#!/usr/bin/env python3
"""Checks the names of the project's sources against the convention in
.clang-tidy, with clang-tidy over the build's compile_commands.json.

Prints each name against the convention once (a header is seen by every file
that includes it), then how many each folder holds; fails when there is any.

clang-tidy parses every file with all it includes, which takes minutes. The
sources of one target are checked a few at a time, included one after another
into one file, so the headers they share are parsed once: in the batches a
unity build compiles, or else up to eight files of a target. A batch that does
not compile as one (two files define the same name) is halved until it does.
Like ccache, the check keeps what it found for each batch under a key made of
everything the result depends on: clang-tidy's version, .clang-tidy, the
compile commands, and the contents of the files and of every header the build
saw them include (ninja's dependency log). A batch whose key is known is not
parsed again, in this clone or another; --no-cache parses every file.
The results live in $XDG_CACHE_HOME/qvusb-demo/naming (~/.cache/...).

Usage: naming_check.py SOURCE_DIR BUILD_DIR [JOBS] [--no-cache]
"""
import collections
import concurrent.futures
import hashlib
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

from include_order_check import ORDER

# The folders whose sources are checked: everything but generated code.
FOLDERS = ORDER + ["tests", "bench"]
COLOR = re.compile(r"\x1b\[[0-9;]*m")
WARNING = re.compile(r"^(/[^:]+):(\d+):(\d+): warning: (.*) \[readability-identifier-naming\]$")
CLANG_TIDY = "clang-tidy"
# Files checked together: enough to share the parsing of the headers, few
# enough that a changed file has few others checked again with it.
BATCH = 8


def cache_dir():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")
    return pathlib.Path(base) / "qvusb-demo" / "naming"


def header_deps(build):
    """Each object's inputs as ninja recorded them when it compiled it; none
    (so nothing is taken from the cache) for a build ninja did not make."""
    try:
        out = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], capture_output=True,
                             text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    deps, current = {}, None
    for line in out.splitlines():
        if line and not line[0].isspace():
            current = deps.setdefault(line.split(":", 1)[0], [])
        elif line.strip() and current is not None:
            current.append(line.strip())
    return deps


class Keys:
    """The cache key of one file's check; None when it cannot be known."""

    def __init__(self, root, build):
        self.root, self.build = str(root), str(build)
        version = subprocess.run([CLANG_TIDY, "--version"], capture_output=True, text=True,
                                 check=True).stdout
        self.base = version + (root / ".clang-tidy").read_text()
        self.deps = header_deps(build)
        self.hashes = {}

    def content(self, path):
        if path not in self.hashes:
            try:
                data = pathlib.Path(path).read_bytes()
            except OSError:
                self.hashes[path] = None
                return None
            if path.startswith(self.build + "/"):
                # Generated files (a unity build's, say) name the sources by
                # their full paths: another clone's are the same files.
                data = self.relative(data.decode("utf-8", "surrogateescape")).encode(
                    "utf-8", "surrogateescape")
            self.hashes[path] = hashlib.sha256(data).hexdigest()
        return self.hashes[path]

    def relative(self, text):
        # The build tree first: it may lie inside the source tree.
        return text.replace(self.build, "@BUILD@").replace(self.root, "@SOURCE@")

    def of(self, entries):
        key = hashlib.sha256(self.base.encode())
        for entry in entries:
            output = re.search(r"\s-o\s+(\S+)", entry["command"])
            inputs = self.deps.get(output.group(1)) if output else None
            if not inputs:
                return None  # not built yet, or built before ninja logged it
            key.update(f"\0\0{self.relative(entry['command'])}".encode())
            for path in inputs:
                full = os.path.normpath(os.path.join(entry["directory"], path))
                digest = self.content(full)
                if digest is None:
                    return None
                key.update(f"\0{self.relative(full)}\0{digest}".encode())
        return key.hexdigest()


def compile_args(entry):
    """The compiler's arguments for the entry's file without the compiler, the
    file and the output: those of its target."""
    args = shlex.split(entry["command"])[1:]
    kept, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c" and arg != entry["file"]:
            kept.append(arg)
    return kept


# A unity build's source: the target's files, each included by its path.
UNITY_FILE = re.compile(r"/Unity/unity_[0-9]+_(cxx|c)\.(cxx|c)$")
INCLUDED = re.compile(r'^#include "([^"]+)"', re.MULTILINE)

# Files of one target checked as one: the compile commands they come from (a
# unity build's one, or one per file) and the files.
Batch = collections.namedtuple("Batch", "entries files")


def batches(entries, wanted):
    """The project's sources (those `wanted` matches) in batches of one target
    each: as a unity build compiles them, else at most BATCH files of the same
    arguments and object folder, in a stable order."""
    targets = collections.defaultdict(list)
    for entry in entries:
        if UNITY_FILE.search(entry["file"]):
            text = pathlib.Path(entry["file"]).read_text()
            files = [path for path in INCLUDED.findall(text) if wanted.match(path)]
            if files:
                yield Batch([entry], files)
        elif wanted.match(entry["file"]):
            output = re.search(r"\s-o\s+(\S+)", entry["command"])
            folder = os.path.dirname(output.group(1)) if output else entry["file"]
            targets[(folder, entry["directory"], tuple(compile_args(entry)))].append(entry)
    for _, members in sorted(targets.items()):
        members.sort(key=lambda e: e["file"])
        for i in range(0, len(members), BATCH):
            chunk = members[i:i + BATCH]
            yield Batch(chunk, [e["file"] for e in chunk])


def findings(run, root, build):
    """The names against the convention in one run's output, or an error text."""
    output = COLOR.sub("", run.stdout)
    errors = [line for line in output.splitlines() if ": error: " in line]
    found = []
    for line in output.splitlines():
        match = WARNING.match(line)
        if match:
            # A header reached as devlib/../common/x.h is counted once.
            path = pathlib.Path(os.path.normpath(match.group(1)))
            if path.is_relative_to(root) and not path.is_relative_to(build):
                found.append([str(path.relative_to(root)), int(match.group(2)), match.group(4)])
    if errors or (run.returncode != 0 and not found):
        # The tool's own failure (a file it cannot compile) is shown and never
        # taken for a pass, nor kept.
        return None, "\n".join(errors) + "\n" + run.stderr[-4000:]
    return found, None


def tidy(root, build, files, entry):
    """The names `files` (of `entry`'s target) show against the convention,
    checked as one file that includes them all; halved when they do not compile
    as one (two files define the same name). Or an error text."""
    with tempfile.TemporaryDirectory(prefix="naming-") as scratch:
        # Named as its files are, so it is compiled as C or C++ as they are.
        together = pathlib.Path(scratch) / ("batch" + pathlib.Path(files[0]).suffix)
        together.write_text("".join(f'#include "{path}"\n' for path in files))
        # Names in the included files are reported like those of headers. The
        # build's -Werror would turn clang's own warnings, which GCC does not
        # give, into errors that stop the check: they are left to GCC.
        folders = "|".join(FOLDERS)
        run = subprocess.run(
            [CLANG_TIDY, "-quiet", f"--config-file={root / '.clang-tidy'}",
             f"--header-filter=^{re.escape(str(root))}/({folders})/.*\\.(h|c|cpp)$",
             str(together), "--", *compile_args(entry), "-Wno-error"],
            capture_output=True, text=True, check=False, cwd=entry["directory"])
    found, error = findings(run, root, build)
    if error is None or len(files) == 1:
        return found, None if error is None else f"{files[0]}\n{error}"
    half = len(files) // 2
    found = []
    for part in (files[:half], files[half:]):
        names, error = tidy(root, build, part, entry)
        if error is not None:
            return None, error
        found += names
    return found, None


def main():
    args = [a for a in sys.argv[1:] if a != "--no-cache"]
    use_cache = len(args) == len(sys.argv) - 1
    if len(args) < 2:
        print(__doc__.rsplit("Usage: ", 1)[1], file=sys.stderr)
        return 2
    root = pathlib.Path(args[0]).resolve()
    build = pathlib.Path(args[1]).resolve()
    jobs = int(args[2]) if len(args) > 2 else 2
    commands = build / "compile_commands.json"
    if not commands.is_file():
        print(f"naming_check: no compile_commands.json in {build}", file=sys.stderr)
        return 2
    wanted = re.compile(f"^{re.escape(str(root))}/({'|'.join(FOLDERS)})/")
    work = list(batches(json.loads(commands.read_text()), wanted))
    total = sum(len(batch.files) for batch in work)
    if total == 0:
        # A check of nothing would pass whatever the names are.
        print(f"naming_check: compile_commands.json in {build} names none of the project's "
              "sources", file=sys.stderr)
        return 2
    keys = Keys(root, build) if use_cache else None
    store = cache_dir()

    def check(batch):
        key = keys.of(batch.entries) if keys else None
        kept = store / key[:2] / key if key else None
        if kept and kept.is_file():
            return json.loads(kept.read_text()), None, True
        found, error = tidy(root, build, batch.files, batch.entries[0])
        if kept and error is None:
            kept.parent.mkdir(parents=True, exist_ok=True)
            partial = kept.with_suffix(f".{os.getpid()}")
            partial.write_text(json.dumps(found))
            partial.replace(kept)
        return found, error, False

    found, failures, reused = set(), [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        # The largest batches first, so the last to finish is a small one.
        order = sorted(work, key=lambda batch: len(batch.files), reverse=True)
        for batch, (names, error, hit) in zip(order, pool.map(check, order)):
            if error is not None:
                failures.append(f"naming_check: clang-tidy failed on {error}")
                continue
            reused += len(batch.files) if hit else 0
            found.update((path, line, message) for path, line, message in names)
    if failures:
        sys.stderr.write("\n".join(failures))
        return 2
    per_folder = collections.Counter(path.split("/")[0] for path, _, _ in found)
    for path, line, message in sorted(found):
        print(f"{path}:{line}: {message}")
    for folder, count in sorted(per_folder.items()):
        print(f"naming_check: {folder}/ {count}")
    print(f"naming_check: {total} files, {reused} known from an earlier check "
          f"with the same inputs ({store})")
    print(f"naming_check: {len(found)} names against the convention")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
