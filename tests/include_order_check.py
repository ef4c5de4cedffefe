#!/usr/bin/env python3
"""Fails when a top-level folder includes a folder that builds on it.

The folders are listed from the bottom up (the link and naming checks take
the same list); each may include only itself and the folders before it, so no
two folders can include each other.
Usage: include_order_check.py SOURCE_DIR
"""
import pathlib
import re
import sys

ORDER = ["common", "device", "link", "ui", "res", "settings", "config", "panel",
         "app", "control", "ctl", "serve", "devlib", "tower"]
# Folders that are layered inside, from the bottom up; files directly in the
# folder sit on top of all its layers.
LAYERS = {"tower": ["model", "server", "sound", "window"]}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/(?:([^"/]+)/)?', re.M)


def layer_rank(folder, sub):
    """A file's or include's place among its folder's layers."""
    layers = LAYERS.get(folder, [])
    return layers.index(sub) if sub in layers else len(layers)


def main():
    root = pathlib.Path(sys.argv[1])
    rank = {folder: i for i, folder in enumerate(ORDER)}
    wrong = []
    checked = 0
    for folder in ORDER:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".c"):
                continue
            checked += 1
            parts = path.relative_to(root / folder).parts
            own_layer = layer_rank(folder, parts[0] if len(parts) > 1 else None)
            for target, sub in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if target in rank and rank[target] > rank[folder]:
                    wrong.append(f"{path.relative_to(root)} includes {target}/")
                elif target == folder and layer_rank(folder, sub) > own_layer:
                    wrong.append(f"{path.relative_to(root)} includes {target}/{sub + '/' if sub else ''}")
    for line in wrong:
        print(line, file=sys.stderr)
    if checked == 0:
        print("include_order_check: no source files found", file=sys.stderr)
        return 1
    print(f"include_order_check: {checked} files, {len(wrong)} includes against the order")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
