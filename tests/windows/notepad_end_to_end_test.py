#!/usr/bin/env python3
"""End to end with a Windows application in front: the installed program runs
in the tray of a fresh Wine prefix while Wine's Notepad has the focus (Wine
delivers RegisterHotKey's WM_HOTKEY only while one of its windows has it).
Keys are typed on the test's X display with xdotool.

  1. "hello world", select all, Ctrl+Alt+B (Base64 Encode, skip preview): the
     selection is replaced in Notepad and the clipboard holds again what it
     held before.
  2. "hello world", select all, the palette hotkey (Ctrl+Shift+,), "snake",
     Enter, Enter: Notepad holds hello_world.
Each run leaves exactly one row in the history database the program keeps
under the prefix's %APPDATA%."""

import json
import sys
import time
import uuid
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from wine_session import WineSession, fail, log, require_installer, wait_until  # noqa: E402

HID_KEYBOARD_PAGE = 0x00070000
HID_B = 0x05


def hotkey(transform_id, usage, skip_preview):
    chord = {"identifier": str(uuid.uuid4()), "key": {"usageCode": HID_KEYBOARD_PAGE | usage},
             "modifiers": ["control", "alt"], "scope": "system"}
    return {"transformId": transform_id, "hotKey": chord, "skipPreview": skip_preview}


require_installer()

with WineSession(tray=False, virtual_desktop=True) as session:
    session.install()
    session.write_preferences({
        "transform_hotkeys": json.dumps([hotkey("encoding.base64_encode", HID_B, True)]),
        "has_completed_onboarding": True,
        "launch_at_login_prompt_dismissed": True,
        "auto_update_check_enabled": False,
    })
    document = session.base / "document.txt"
    document.write_bytes(b"")

    # Started as at login (the Run key passes --autostart): straight into the tray.
    session.start([str(session.exe), "--autostart"])
    session.wait_for_start()
    # Notepad, started last, is the foreground window.
    session.start(["notepad", session.windows_path(document)])
    time.sleep(3)

    def notepad_text():
        """What Notepad holds, saved to its file with Ctrl+S."""
        before = document.stat().st_mtime_ns
        session.keys("ctrl+s")
        wait_until(lambda: document.stat().st_mtime_ns != before, 5)
        return document.read_bytes()

    def type_and_select(text):
        session.keys("ctrl+a", "BackSpace")
        session.type(text)
        session.keys("ctrl+a")

    # 1. The skip-preview hotkey replaces the selection in place.
    session.set_clipboard("copied earlier")
    type_and_select("hello world")
    session.keys("ctrl+alt+b")
    if not wait_until(lambda: session.history_rows() >= 1, 20):
        session.screenshot("notepad_hotkey")
        fail(f"no history row after the Base64 hotkey (Notepad holds {notepad_text()!r})")
    time.sleep(1.0)  # paste-back and clipboard restore
    text = notepad_text()
    log(f"Notepad after the hotkey: {text!r}")
    if text != b"aGVsbG8gd29ybGQ=":
        session.screenshot("notepad_hotkey")
        fail(f"Notepad holds {text!r} after Base64 Encode")
    clipboard = session.clipboard()
    if clipboard != "copied earlier":
        fail(f"the clipboard holds {clipboard!r}, not what it held before")
    rows = session.history()
    if rows != [("encoding.base64_encode", "hello world", "aGVsbG8gd29ybGQ=")]:
        fail(f"history after the hotkey: {rows}")

    # 2. The palette: the letters typed right after the hotkey filter its list,
    # Enter runs the first match, Enter again pastes the result back.
    type_and_select("hello world")
    session.keys("ctrl+shift+comma")
    time.sleep(1.5)
    session.type("snake")
    session.keys("Return")
    time.sleep(1.0)
    session.screenshot("palette_preview")
    if session.history_rows() != 1:
        fail("the palette stored a row before its result was accepted")
    session.keys("Return")
    if not wait_until(lambda: session.history_rows() >= 2, 20):
        session.screenshot("palette_accept")
        fail(f"no history row after the palette run (Notepad holds {notepad_text()!r})")
    time.sleep(1.0)
    text = notepad_text()
    log(f"Notepad after the palette: {text!r}")
    if text != b"hello_world":
        session.screenshot("palette_result")
        fail(f"Notepad holds {text!r} after the palette's snake_case")
    rows = session.history()
    if rows != [("encoding.base64_encode", "hello world", "aGVsbG8gd29ybGQ="),
                ("case.snake", "hello world", "hello_world")]:
        fail(f"history after the palette: {rows}")
    if not session.program_running():
        fail("the tray application ended")
log("passed")
