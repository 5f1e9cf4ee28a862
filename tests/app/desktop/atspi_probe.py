#!/usr/bin/python3
"""Looks at a running program through AT-SPI, as a screen reader does.

    atspi_probe.py --pid PID [--timeout SECONDS] show PATH
    atspi_probe.py --pid PID [--timeout SECONDS] do PATH ACTION

The program is the application on the accessibility bus whose process id is
PID. PATH names objects below it, step by step: `/` goes to a direct child,
`//` to any descendant; a step is a role name as AT-SPI spells it ("dialog",
"list item", "push button", or `*` for any), optionally followed by filters
on the exact name or description, e.g.

    dialog[name=Settings]//list[name=Sections]/list item[name=Hotkeys]
    dialog[name=Settings]//label[description=Connection test result]

Both commands wait until PATH matches something (up to the timeout).
`show` prints one line per match, `match<TAB>role<TAB>name<TAB>description`.
`do` prints the first match's actions, `actions<TAB>name|name|…`, performs
ACTION on it and prints `did<TAB>ACTION`.

Exit status: 0 on success, 1 when nothing matched in time (the tree below the
program is then printed for diagnosis), 2 when the action is not offered or
fails, 3 when AT-SPI itself is not available.
"""

import argparse
import re
import sys
import time
import warnings

# The bindings flag some Action calls as deprecated that have no replacement
# in this version of libatspi.
warnings.simplefilter("ignore", DeprecationWarning)

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
except (ImportError, ValueError) as error:
    print(f"unavailable\tAT-SPI bindings: {error}")
    sys.exit(3)

STEP = re.compile(r"(//|/)?([^/\[]+)((?:\[[a-z]+=[^\]]*\])*)")
FILTER = re.compile(r"\[([a-z]+)=([^\]]*)\]")


def parse_path(path):
    steps = []
    position = 0
    while position < len(path):
        found = STEP.match(path, position)
        if not found or found.end() == position:
            raise ValueError(f"cannot read the path at: {path[position:]}")
        separator, role, filters = found.groups()
        steps.append(
            {
                "deep": separator == "//",
                "role": role.strip(),
                "filters": dict(FILTER.findall(filters)),
            }
        )
        position = found.end()
    return steps


def children(node):
    try:
        count = node.get_child_count()
    except Exception:
        return []
    found = []
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except Exception:
            continue
        if child is not None:
            found.append(child)
    return found


def descendants(node, depth=0):
    # Deep trees are not expected in a settings window; the bound guards
    # against a cycle in a broken tree.
    if depth > 40:
        return
    for child in children(node):
        yield child
        yield from descendants(child, depth + 1)


def text_of(node, what):
    try:
        value = node.get_name() if what == "name" else node.get_description()
    except Exception:
        return ""
    return value or ""


def fits(node, step):
    try:
        if step["role"] != "*" and node.get_role_name() != step["role"]:
            return False
    except Exception:
        return False
    return all(text_of(node, key) == value for key, value in step["filters"].items())


def resolve(app, steps):
    current = [app]
    for step in steps:
        following = []
        for node in current:
            pool = descendants(node) if step["deep"] else children(node)
            following.extend(candidate for candidate in pool if fits(candidate, step))
        current = following
        if not current:
            break
    return current


def find_app(pid):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def dump(node, depth=0, budget=None):
    # Enough of the tree to see what is there; the whole of it can be long.
    budget = budget if budget is not None else [400]
    if depth > 12 or budget[0] <= 0:
        return
    budget[0] -= 1
    try:
        role = node.get_role_name()
    except Exception:
        role = "?"
    print(f"tree\t{'  ' * depth}{role}\t{text_of(node, 'name')}\t{text_of(node, 'description')}")
    for child in children(node):
        dump(child, depth + 1, budget)


def wait_for(pid, steps, timeout):
    deadline = time.monotonic() + timeout
    app = None
    while True:
        app = find_app(pid)
        if app is not None:
            # Values are read afresh on every try; the program changes them.
            app.clear_cache()
            matches = resolve(app, steps)
            if matches:
                return app, matches
        if time.monotonic() >= deadline:
            return app, []
        time.sleep(0.1)


def action_names(node):
    if "Action" not in node.get_interfaces():
        return []
    return [node.get_action_name(i) for i in range(node.get_n_actions())]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("command", choices=["show", "do"])
    parser.add_argument("path")
    parser.add_argument("action", nargs="?")
    args = parser.parse_args()
    if args.command == "do" and not args.action:
        parser.error("do needs an action")

    if Atspi.init() not in (0, 1):
        print("unavailable\tAtspi.init failed")
        return 3
    steps = parse_path(args.path)
    app, matches = wait_for(args.pid, steps, args.timeout)
    if not matches:
        if app is None:
            print(f"nomatch\tno application with process id {args.pid} on the accessibility bus")
        else:
            print(f"nomatch\t{args.path}")
            dump(app)
        return 1

    if args.command == "show":
        for node in matches:
            print(f"match\t{node.get_role_name()}\t{text_of(node, 'name')}\t{text_of(node, 'description')}")
        return 0

    target = matches[0]
    names = action_names(target)
    print("actions\t" + "|".join(names))
    if args.action not in names:
        return 2
    if not target.do_action(names.index(args.action)):
        print(f"failed\t{args.action}")
        return 2
    print(f"did\t{args.action}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
