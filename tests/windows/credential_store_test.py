#!/usr/bin/env python3
"""API keys in Windows' credential store (QtKeychain's Windows backend, Wine's
credential manager here): a key typed into the AI page of the settings is
saved there, a later command-line AI transform reads it back and sends it to
the provider (an OpenAI-compatible server on 127.0.0.1 in this test), and no
file of the prefix holds the key in any encoding.

The settings are driven with the mouse and keyboard on Wine's virtual desktop,
where the windows open at the same places on every run (1280x800): the main
window's title bar (to bring it forward), its gear, the "AI Models" page,
the key field."""

import json
import os
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from wine_session import WineSession, fail, log, require_installer  # noqa: E402

KEY = "sk-wine-test-7Q4v9Zt2"
REPLY = ["Good ", "day, ", "dear world."]

# Screen positions on the 1280x800 virtual desktop.
MAIN_WINDOW_TITLE = (640, 40)
SETTINGS_GEAR = (1078, 75)
AI_MODELS_PAGE = (294, 190)
API_KEY_FIELD = (690, 566)


class ChatServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), ChatHandler)
        self.requests = []


class ChatHandler(BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.server.requests.append((self.path, self.headers.get("Authorization"), body))
        if self.path != "/v1/chat/completions":
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        for piece in REPLY:
            chunk = {"choices": [{"index": 0, "delta": {"content": piece}}]}
            self.wfile.write(f"data: {json.dumps(chunk)}\n\n".encode())
            self.wfile.flush()
        done = {"choices": [{"index": 0, "delta": {}, "finish_reason": "stop"}],
                "usage": {"prompt_tokens": 12, "completion_tokens": 5}}
        self.wfile.write(f"data: {json.dumps(done)}\n\ndata: [DONE]\n\n".encode())

    def log_message(self, *args):
        pass


def files_holding(root, secret):
    """Every file under root that holds the secret as UTF-8 or UTF-16 text, or
    as the comma-separated hex bytes of a .reg file."""
    forms = []
    for encoding in ("utf-8", "utf-16-le"):
        raw = secret.encode(encoding)
        forms += [raw, ",".join(f"{byte:02x}" for byte in raw).encode()]
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = Path(folder) / name
            if path.is_symlink() or not path.is_file():
                continue
            data = path.read_bytes()
            if any(form in data for form in forms):
                found.append(str(path))
    return found


require_installer()

server = ChatServer()
threading.Thread(target=server.serve_forever, daemon=True).start()
base_url = f"http://127.0.0.1:{server.server_address[1]}/v1"

try:
    with WineSession(tray=False, virtual_desktop=True) as session:
        session.install()
        tiers = {"light": "local-model", "standard": "local-model", "advanced": "local-model"}
        model = {"activeProvider": "other", "providers": {"other": {"tierModels": tiers, "baseUrl": base_url}},
                 "group": "textVision"}
        session.write_preferences({"ai_model_config": json.dumps(model), "has_completed_onboarding": True,
                                   "launch_at_login_prompt_dismissed": True, "auto_update_check_enabled": False})

        def formal(text):
            # The first run in a new prefix stalled once in about ten runs (no
            # answer within 120 s; the same run in the next prefix took a
            # second; not yet known whether Wine or the program waits). One more
            # try is allowed, with what the server saw meanwhile logged; a second
            # stall fails.
            for attempt in (1, 2):
                seen = len(server.requests)
                try:
                    code, out, err = session.cmd("tandry-text transform tone.formal", input=text.encode(), timeout=60)
                    break
                except subprocess.TimeoutExpired:
                    log(f"tone.formal gave no answer within 60 s (attempt {attempt}); "
                        f"the server got {len(server.requests) - seen} request(s) meanwhile")
                    if attempt == 2:
                        fail("tone.formal gave no answer within 60 s, twice")
            if code != 0:
                fail(f"tone.formal exited {code}: {err.decode(errors='replace')}")
            return out.decode()

        # Without a key the endpoint is asked without one.
        if formal("hey there") != "".join(REPLY):
            fail("the AI transform did not print the server's reply")
        if server.requests[-1][1] is not None:
            fail(f"a key was sent before one was saved: {server.requests[-1][1]!r}")

        # The key, typed into the settings of the tray application.
        session.start([str(session.exe)])
        session.wait_for_start()
        time.sleep(2)
        for position, pause in ((MAIN_WINDOW_TITLE, 1), (SETTINGS_GEAR, 2), (AI_MODELS_PAGE, 2), (API_KEY_FIELD, 0.5)):
            session.x("xdotool", "mousemove", str(position[0]), str(position[1]), "click", "1")
            time.sleep(pause)
        session.type(KEY)
        session.keys("Return")
        time.sleep(3)
        session.screenshot("key_saved")
        # The tray application ends; Wine writes its registry out.
        session.stop_wine()

        # The command line reads it from the credential store.
        if formal("hey there") != "".join(REPLY):
            fail("the AI transform did not print the server's reply after the key was saved")
        path, authorization, body = server.requests[-1]
        log(f"{path}: Authorization {authorization!r}")
        if authorization != f"Bearer {KEY}":
            fail(f"the server got Authorization {authorization!r}, not the saved key")
        if b"hey there" not in body:
            fail("the request did not carry the input text")

        session.stop_wine()
        holding = files_holding(session.prefix, KEY)
        if holding:
            fail(f"the key is readable in: {', '.join(holding)}")
        log("no file of the prefix holds the key")
finally:
    server.shutdown()
log("passed")
