#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own.

The layers, lowest first: core; platform, ai and updates (side by side: they
never include each other); transforms; state; desktop; ui; app. A file may
include its own layer and any layer below it.

Inside ui/ the sub-folders are ranked the same way: theme; widgets and runs;
models; dialogs; palette, editor and preferences (side by side: one screen never
includes another); shell.

The headless library (core, platform, ai, updates, transforms, state) never
includes a window-system backend: platform/x11/, platform/windows/,
platform/wayland/ and platform/portal/ are reached only from the backends
themselves and from the desktop layers.

Run: check_layers.py SRC_DIR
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
UI_RANK = {
    "theme": 0,
    "widgets": 1,
    "runs": 1,
    "models": 2,
    "dialogs": 3,
    "palette": 4,
    "editor": 4,
    "preferences": 4,
    "shell": 5,
}
HEADLESS = {"core", "platform", "ai", "updates", "transforms", "state"}
BACKENDS = ("platform/x11/", "platform/windows/", "platform/wayland/", "platform/portal/")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(relative_path):
    top = relative_path.split("/", 1)[0]
    return top if top in RANK else None


def ui_part_of(relative_path):
    parts = relative_path.split("/")
    if len(parts) < 3 or parts[0] != "ui":
        return None
    return parts[1]


def check_include(relative, included):
    """The reason `relative` may not include `included`, or None."""
    own = layer_of(relative)
    target = layer_of(included)
    if target is None:
        return None
    if own in HEADLESS and included.startswith(BACKENDS) and not relative.startswith(BACKENDS):
        return f"the headless library may not include the window-system backend {included}"
    if target != own:
        if RANK[target] >= RANK[own]:
            return f"{own} may not include {included} ({target} is not below it)"
        return None
    if own != "ui":
        return None
    own_part, target_part = ui_part_of(relative), ui_part_of(included)
    if own_part is None or target_part is None or own_part == target_part:
        return None
    if UI_RANK[target_part] >= UI_RANK[own_part]:
        return f"ui/{own_part} may not include {included} (ui/{target_part} is not below it)"
    return None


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
            part = ui_part_of(relative)
            if own == "ui" and part not in UI_RANK:
                found.append(f"{relative}: not inside a known ui folder ({', '.join(UI_RANK)})")
                continue
            with open(path, encoding="utf-8") as handle:
                text = handle.read()
            for match in INCLUDE.finditer(text):
                reason = check_include(relative, match.group(1))
                if reason:
                    line = text.count("\n", 0, match.start()) + 1
                    found.append(f"{relative}:{line}: {reason}")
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
