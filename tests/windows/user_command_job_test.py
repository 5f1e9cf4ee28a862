#!/usr/bin/env python3
"""A user command that leaves a program of its own behind, run from cmd:
`cmd /c "start /b ping -n 120 ... & ping -n 121 ..."` starts one ping in the
background and waits on another. When the run ends, by its time-out or by
the user cancelling the command line (the console program ended, as Ctrl+C
or closing the window does), cmd and both pings must be gone: the command runs
in a job object that ends everything it started."""

import json
import os
import re
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from wine_session import WineSession, fail, log, require_installer, wait_until  # noqa: E402

SCRIPT = "start /b ping -n 120 127.0.0.1 >NUL & ping -n 121 127.0.0.1 >NUL"


def pings(session):
    """Which of the two pings run (Wine shows the one cmd waits on without .exe)."""
    return {count for count in ("-n 120", "-n 121")
            if any(re.search(rf"\bping(\.exe)? {count}\b", line) for _, line in session.windows_processes("ping"))}


require_installer()

with WineSession(tray=False) as session:
    session.install()
    command = {"id": "command.outliver", "name": "Outliver", "program": "cmd", "arguments": ["/c", SCRIPT],
               "shell": False, "timeoutSeconds": 4}
    session.write_preferences({"user_commands": json.dumps([command])})
    path = f"{session.windows_path(session.install_dir)};C:\\windows\\system32;C:\\windows"

    def start_run(name):
        """The command from cmd; its output goes to files (a program left
        running would hold a pipe open)."""
        session.ensure_services()
        out = open(session.base / f"{name}.out", "wb")
        err = open(session.base / f"{name}.err", "wb")
        return subprocess.Popen(["wine", "cmd", "/c", "tandry-text transform command.outliver"],
                                env={**session.env, "WINEPATH": path}, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=err)

    def output(name):
        return (session.base / f"{name}.out").read_bytes(), (session.base / f"{name}.err").read_bytes()

    # 1. The time-out.
    run = start_run("timeout")
    if wait_until(lambda: pings(session), 30) != {"-n 120", "-n 121"}:
        run.kill()
        fail(f"the command's programs did not start: {pings(session)}")
    run.wait(timeout=60)
    out, err = output("timeout")
    log(f"timed out: exit {run.returncode}, {err.decode(errors='replace').strip()!r}")
    if run.returncode != 1 or b"did not finish within 4 s" not in err:
        fail(f"the run did not end by its time-out: exit {run.returncode}, {out!r}, {err!r}")
    left = wait_until(lambda: not pings(session), 10) or pings(session)
    if left is not True:
        fail(f"programs of the timed-out command still run: {left}")

    # 2. Cancelled: the console program the user ran ends (Ctrl+C, the window
    # closed), long before the command's time-out.
    command["timeoutSeconds"] = 300
    session.write_preferences({"user_commands": json.dumps([command])})
    run = start_run("cancel")
    if wait_until(lambda: pings(session), 30) != {"-n 120", "-n 121"}:
        run.kill()
        fail(f"the command's programs did not start the second time: {pings(session)}")
    # cmd runs what the user typed (tandry-text.com, found first); it starts
    # tandry-text.exe by its full path.
    ours = session.windows_processes("tandry-text")
    launchers = [(pid, line) for pid, line in ours if line.startswith("tandry-text ")]
    programs = [(pid, line) for pid, line in ours if "\\Tandry Text\\tandry-text.exe " in line]
    if len(launchers) != 1 or len(programs) != 1:
        fail(f"expected the console program and the program it started: {ours}")
    for pid, _ in launchers:
        os.kill(pid, 9)
    run.wait(timeout=60)
    gone = wait_until(lambda: not pings(session) and not session.windows_processes("tandry-text.exe"), 15)
    if not gone:
        fail(f"still running after the cancel: {pings(session)}, "
             f"{session.windows_processes('tandry-text.exe')}")
log("passed")
