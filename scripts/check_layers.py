#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own.

The layers, lowest first: core; platform, ai and updates (side by side: they
never include each other); transforms; state; desktop; ui; app. A file may
include its own layer and any layer below it. Run: check_layers.py SRC_DIR
"""
import os
import re
import sys

RANK = {
    "core": 0,
    "platform": 1,
    "ai": 1,
    "updates": 1,
    "transforms": 2,
    "state": 3,
    "desktop": 4,
    "ui": 5,
    "app": 6,
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(relative_path):
    top = relative_path.split("/", 1)[0]
    return top if top in RANK else None


def violations(src_dir):
    found = []
    for folder, _, names in os.walk(src_dir):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src_dir).replace(os.sep, "/")
            own = layer_of(relative)
            if own is None:
                found.append(f"{relative}: not inside a known layer folder ({', '.join(RANK)})")
                continue
            with open(path, encoding="utf-8") as handle:
                text = handle.read()
            for match in INCLUDE.finditer(text):
                included = match.group(1)
                target = layer_of(included)
                if target is None or target == own:
                    continue
                if RANK[target] >= RANK[own]:
                    line = text.count("\n", 0, match.start()) + 1
                    found.append(f"{relative}:{line}: {own} may not include {included} ({target} is not below it)")
    return found


def main():
    src_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    found = violations(src_dir)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) run against the layer order")
        return 1
    print("layers: every include runs downward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
