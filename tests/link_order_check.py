#!/usr/bin/env python3
"""Fails when a folder's target links, or needs, a folder that builds on it.

Reads the targets file the build writes (one line each: folder, target, type,
archive, direct links separated by ';'). Two faults are reported:
  - a target that links a target of a folder later in ORDER;
  - a static library that leaves a symbol undefined which another folder's
    library defines while its own links do not (an include the links do not
    follow, which only the final program's link would happen to resolve).
Usage: link_order_check.py TARGETS_FILE
"""
import subprocess
import sys

from include_order_check import ORDER


def read_targets(path):
    targets = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            folder, name, kind, archive, links = line.rstrip("\n").split("\t")
            targets[name] = {"folder": folder, "kind": kind, "archive": archive,
                             "links": [link for link in links.split(";") if link]}
    return targets


def closure(targets, name):
    seen, todo = set(), [name]
    while todo:
        for link in targets[todo.pop()]["links"]:
            if link in targets and link not in seen:
                seen.add(link)
                todo.append(link)
    return seen


def symbols(archive):
    """The archive's strongly defined and its undefined symbols."""
    out = subprocess.run(["nm", "--format=posix", archive], check=True,
                         capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2 or line.endswith(":"):
            continue
        name, kind = fields[0], fields[1]
        if kind == "U":
            undefined.add(name)
        elif kind in "TDBR":
            defined.add(name)
    return defined, undefined


def main():
    targets = read_targets(sys.argv[1])
    rank = {folder: i for i, folder in enumerate(ORDER)}
    wrong = []
    for name, target in sorted(targets.items()):
        for link in target["links"]:
            if link in targets and rank[targets[link]["folder"]] > rank[target["folder"]]:
                wrong.append(f"{name} ({target['folder']}/) links {link} "
                             f"({targets[link]['folder']}/)")
    archives = {name: symbols(t["archive"]) for name, t in targets.items()
                if t["kind"] == "STATIC_LIBRARY"}
    owner = {}
    for name, (defined, _) in archives.items():
        for symbol in defined:
            owner.setdefault(symbol, name)
    for name, (defined, undefined) in sorted(archives.items()):
        reachable = set(defined)
        for link in closure(targets, name):
            if link in archives:
                reachable |= archives[link][0]
        for symbol in sorted(undefined - reachable):
            if symbol in owner:
                wrong.append(f"{name} needs {symbol} from {owner[symbol]} without linking it")
    for line in wrong:
        print(line, file=sys.stderr)
    if not archives:
        print("link_order_check: no libraries found", file=sys.stderr)
        return 1
    print(f"link_order_check: {len(targets)} targets, {len(wrong)} links against the order")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
