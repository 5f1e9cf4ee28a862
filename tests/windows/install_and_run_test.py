#!/usr/bin/env python3
"""The installer under Wine: a silent install (/S) into a fresh prefix, then the
command line the way a user calls it from cmd (the program's folder on the
PATH, `tandry-text ...`), and the tray application started from the installed
program, whose icon docks in the X tray through Wine's system tray."""

import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from wine_session import WineSession, fail, log, require_installer, version, wait_until  # noqa: E402

require_installer()

with WineSession() as session:
    session.install()
    expected = {
        "tandry-text.exe",
        "tandry-text.com",
        "Qt6Core.dll",
        "platforms/qwindows.dll",
        "sqldrivers/qsqlite.dll",
        "tls/qschannelbackend.dll",
        "fonts/Inter-Regular.otf",
        "uninstall.exe",
    }
    missing = sorted(name for name in expected if not (session.install_dir / name).is_file())
    if missing:
        fail(f"not installed: {', '.join(missing)}")
    # The program is a GUI program (no console window from the Start menu); the
    # command line goes through its console front door.
    for name, subsystem in (("tandry-text.exe", "Windows GUI"), ("tandry-text.com", "Windows CUI")):
        headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(session.install_dir / name)],
                                 capture_output=True, text=True, check=True).stdout
        if f"({subsystem})" not in headers:
            fail(f"{name} is not a {subsystem} program")

    # The command line from cmd, reading stdin and writing stdout; the exit code is kept.
    cases = [
        # (command line, input, expected exit code, expected stdout, text expected on stderr)
        ("tandry-text --version", b"", 0, f"tandry-text {version()}\n".encode(), ""),
        ("tandry-text transform case.snake", b"getUserProfile", 0, b"get_user_profile", ""),
        ("tandry-text transform case.upper", b"line one\r\nline two\n", 0, b"LINE ONE\r\nLINE TWO\n", ""),
        ("tandry-text transform no.such_transform", b"x", 2, b"", "Unknown transform"),
    ]
    for command, given, code, out, err in cases:
        got_code, got_out, got_err = session.cmd(command, input=given)
        log(f"{command!r} -> exit {got_code}, {got_out!r}")
        if got_code != code or got_out != out or err not in got_err.decode(errors="replace"):
            fail(f"{command!r} with input {given!r}: exit {got_code} (expected {code}), stdout {got_out!r} "
                 f"(expected {out!r}), stderr {got_err!r}")

    # The tray application, started from the installed program as the Start-menu entry does.
    if session.docked_icons():
        fail("an icon sat in the tray before the program started")
    session.write_preferences({"has_completed_onboarding": True, "launch_at_login_prompt_dismissed": True,
                               "auto_update_check_enabled": False})
    app = session.start([str(session.exe)])
    icons = wait_until(session.docked_icons, 60)
    session.screenshot("tray")
    if not icons:
        fail("no tray icon docked in the X tray within 60 s")
    log(f"tray icon docked: {icons}")
    if app.poll() is not None:
        fail(f"the tray application ended (exit {app.returncode})")
    # A second start hands over to the running instance and ends.
    second = session.start([str(session.exe)])
    try:
        second.wait(timeout=60)
    except Exception:
        fail("a second start did not end while the first instance ran")
    if app.poll() is not None or len(session.docked_icons()) != len(icons):
        fail("the second start disturbed the running instance")
log("passed")
