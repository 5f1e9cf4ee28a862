"""A private Windows desktop for the Windows tests: a Wine prefix in a temporary
folder, its own Xvfb display (with openbox and an XEmbed tray), the program
installed there by its real installer, and helpers to type keys, read the
clipboard and run commands the way a user at cmd would.

Every session ends its own wineserver (`wineserver -k` with its WINEPREFIX)
and the X programs it started, and nothing else.
"""

import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIP = 77
ROOT = Path(__file__).resolve().parents[2]
TOOLS = ["wine", "wineserver", "winepath", "Xvfb", "openbox", "trayer", "xdotool", "xclip", "xwininfo"]


def skip(reason):
    print(f"SKIPPED: {reason}", flush=True)
    sys.exit(SKIP)


def fail(message):
    print(f"FAILED: {message}", file=sys.stderr, flush=True)
    sys.exit(1)


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


def version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(tandry_text VERSION ([0-9.]+)", text).group(1)


def installer_path():
    return ROOT / "dist" / f"tandry-text-{version()}-setup.exe"


def toolchain_ready():
    """The reason the Windows tests cannot run here, or None."""
    prefix = subprocess.run([str(ROOT / "scripts/windows/toolchain.sh"), "--prefix"], capture_output=True,
                            text=True, check=True).stdout.strip()
    if not (Path(prefix) / ".toolchain-complete").is_file():
        return (f"the Windows toolchain is not built on this machine ({prefix} is missing; "
                "scripts/windows/toolchain.sh builds it once, in about an hour)")
    missing = [tool for tool in TOOLS + ["makensis", "x86_64-w64-mingw32-objdump"] if not shutil.which(tool)]
    if missing:
        return "missing programs: " + ", ".join(missing)
    return None


def require_installer():
    reason = toolchain_ready()
    if reason:
        skip(reason)
    if not installer_path().is_file():
        fail(f"{installer_path()} is missing: the windows_installer_build test makes it")


def wait_until(predicate, timeout, interval=0.25):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            return value
        time.sleep(interval)


class WineSession:
    """Use as a context manager: `with WineSession() as session: ...`."""

    def __init__(self, tray=True, virtual_desktop=False):
        """tray: an XEmbed tray (trayer) on the display, where Wine docks the
        programs' tray icons. virtual_desktop: the programs started with
        start() open their windows on a Windows desktop that Wine draws
        (taskbar and notification area included) in one X window, where it
        places, stacks and focuses the windows itself, by Windows' rules.
        Under an X window manager Wine 8 cannot move the X focus to a window
        a program brings forward (SetForegroundWindow on a shown window): the
        palette would be in front without the keyboard. Command lines run
        with cmd() stay off that desktop."""
        self.tray = tray
        self.virtual_desktop = virtual_desktop
        self.base = Path(tempfile.mkdtemp(prefix="tandry-wine-"))
        self.prefix = self.base / "prefix"
        self.processes = []
        self.display = None
        self.folders = {}
        self.services_running = False

    # ------------------------------------------------------------ lifetime
    def __enter__(self):
        try:
            self._start_display()
            self.env = dict(os.environ)
            for name in [n for n in self.env if n.startswith(("XDG_", "QT_", "DBUS_", "WAYLAND"))]:
                del self.env[name]
            self.env.update({
                "WINEPREFIX": str(self.prefix),
                "WINEDEBUG": "-all",
                # No Mono or Gecko download prompts while the prefix is made.
                "WINEDLLOVERRIDES": "mscoree,mshtml=",
                "DISPLAY": self.display,
            })
            started = time.monotonic()
            subprocess.run(["wine", "wineboot", "-i"], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)
            self.services_running = True
            log(f"prefix made in {time.monotonic() - started:.1f} s: {self.prefix}")
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.display and self.prefix.exists():
            self.stop_wine()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes = []
        shutil.rmtree(self.base, ignore_errors=True)

    def stop_wine(self):
        """Ends this prefix's wineserver and every Windows program it runs
        (others are untouched); the server writes the registry out first."""
        for option in ("-k", "-w"):
            subprocess.run(["wineserver", option], env={**os.environ, "WINEPREFIX": str(self.prefix)},
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        self.services_running = False

    def ensure_services(self):
        """The first Windows program of a prefix starts its wineserver and
        services, which keep the standard streams they were started with:
        they are started here with none, or a captured command's output would
        never end."""
        if self.services_running:
            return
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)
        self.services_running = True

    def _spawn(self, command, **kwargs):
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def _start_display(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                    pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            fail("Xvfb did not start")
        self.display = f":{number}"
        x_env = {**os.environ, "DISPLAY": self.display}
        self._spawn(["openbox"], env=x_env)
        if self.tray:
            self._spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200",
                         "--height", "32"], env=x_env)
            if not wait_until(lambda: self.tray_panel(), 10):
                fail("trayer did not map its panel")

    # ------------------------------------------------------------- running
    def wine(self, args, timeout=120, input=None, env=None, check=True):
        self.ensure_services()
        result = subprocess.run(["wine"] + args, env={**self.env, **(env or {})}, input=input or b"",
                                capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            fail(f"wine {' '.join(args)} exited {result.returncode}: {result.stderr.decode(errors='replace')}")
        return result

    def start(self, args, env=None, log_path=None):
        """Starts a Windows program and returns its (wine loader) process; with
        a virtual desktop, the program opens its windows there (the loader is
        then Wine's explorer, which draws that desktop)."""
        self.ensure_services()
        if self.virtual_desktop:
            args = ["explorer", "/desktop=tandry,1280x800"] + list(args)
        output = open(log_path, "wb") if log_path else subprocess.DEVNULL
        process = subprocess.Popen(["wine"] + args, env={**self.env, **(env or {})}, stdin=subprocess.DEVNULL,
                                   stdout=output, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def cmd(self, command_line, input=b"", env=None, timeout=120):
        """Runs `cmd /c command_line` with the install folder on the PATH, as a
        user would type it at a prompt; returns (exit code, stdout, stderr)."""
        path = f"{self.windows_path(self.install_dir)};C:\\windows\\system32;C:\\windows"
        result = self.wine(["cmd", "/c", command_line], input=input, env={"WINEPATH": path, **(env or {})},
                           timeout=timeout, check=False)
        return result.returncode, result.stdout, result.stderr

    def windows_processes(self, needle):
        """The Linux processes of this prefix's Windows programs whose command
        line holds needle, as (pid, command line)."""
        found = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                environment = (entry / "environ").read_bytes().split(b"\0")
                command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
            except OSError:
                continue
            if f"WINEPREFIX={self.prefix}".encode() in environment and needle in command:
                found.append((int(entry.name), command.strip()))
        return found

    def program_running(self):
        """Whether tandry-text.exe runs in this prefix (not counting the
        explorer that started it on a virtual desktop)."""
        return any("explorer" not in line for _, line in self.windows_processes("tandry-text.exe"))

    def windows_path(self, unix_path):
        return subprocess.run(["winepath", "-w", str(unix_path)], env=self.env, capture_output=True, text=True,
                              check=True).stdout.strip()

    def unix_path(self, windows_path):
        return Path(subprocess.run(["winepath", "-u", windows_path], env=self.env, capture_output=True, text=True,
                                   check=True).stdout.strip())

    def known_folder(self, variable):
        """%APPDATA%, %LOCALAPPDATA%, ... as this prefix's Windows sees it, as a Linux path."""
        if variable in self.folders:
            return self.folders[variable]
        out = self.wine(["cmd", "/c", f"echo %{variable}%"]).stdout.decode().strip()
        if not out or "%" in out:
            fail(f"%{variable}% is not set in the prefix")
        self.folders[variable] = self.unix_path(out)
        return self.folders[variable]

    # ----------------------------------------------------------- installing
    def install(self):
        started = time.monotonic()
        self.wine([str(installer_path()), "/S"], timeout=300)
        # Known before any program runs (a cmd started later in a virtual desktop may wait on its console).
        self.known_folder("APPDATA")
        self.install_dir = self.known_folder("LOCALAPPDATA") / "Programs" / "Tandry Text"
        if not (self.install_dir / "tandry-text.exe").is_file():
            fail(f"the installer did not put tandry-text.exe into {self.install_dir}")
        log(f"installed in {time.monotonic() - started:.1f} s into {self.install_dir}")

    @property
    def exe(self):
        return self.install_dir / "tandry-text.exe"

    def config_folder(self):
        """Where the program keeps preferences.json (%LOCALAPPDATA%\\tandry-text)."""
        return self.known_folder("LOCALAPPDATA") / "tandry-text"

    def data_folder(self):
        """Where the program keeps its database (%APPDATA%\\tandry-text)."""
        return self.known_folder("APPDATA") / "tandry-text"

    def wait_for_start(self, timeout=60):
        """Until the tray application opened its database (it does so before
        it registers its hotkeys), and a moment more."""
        path = self.data_folder() / "tandry_text.db"
        if not wait_until(path.exists, timeout):
            fail(f"the tray application made no database at {path} within {timeout} s")
        time.sleep(2)

    def write_preferences(self, values):
        folder = self.config_folder()
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "preferences.json").write_text(json.dumps(values))

    def history_rows(self, where="1"):
        path = self.data_folder() / "tandry_text.db"
        if not path.exists():
            return 0
        with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5) as db:
            return db.execute(f"SELECT COUNT(*) FROM transform_history WHERE {where}").fetchone()[0]

    def history(self):
        path = self.data_folder() / "tandry_text.db"
        if not path.exists():
            return []
        with sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5) as db:
            return db.execute("SELECT transform_id, input_text, output_text FROM transform_history").fetchall()

    # -------------------------------------------------------------- X side
    def x(self, *args, input=None, check=True, timeout=30):
        result = subprocess.run(list(args), env={**os.environ, "DISPLAY": self.display}, input=input,
                                capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            fail(f"{' '.join(args)} exited {result.returncode}: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode(errors="replace")

    def keys(self, *chords):
        self.x("xdotool", "key", "--delay", "60", *chords)
        time.sleep(0.3)

    def type(self, text):
        self.x("xdotool", "type", "--delay", "60", text)
        time.sleep(0.3)

    def windows_named(self, pattern):
        out = self.x("xdotool", "search", "--onlyvisible", "--name", pattern, check=False)
        return [line for line in out.split() if line]

    def activate(self, window):
        self.x("xdotool", "windowactivate", "--sync", window, check=False)
        time.sleep(0.3)

    def set_clipboard(self, text):
        # xclip stays behind as the selection's owner until someone else takes it.
        process = subprocess.Popen(["xclip", "-selection", "clipboard", "-i"], env={**os.environ,
                                   "DISPLAY": self.display}, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        process.communicate(text.encode())
        self.processes.append(process)

    def clipboard(self):
        return self.x("xclip", "-selection", "clipboard", "-o", check=False)

    def tray_panel(self):
        tree = self.x("xwininfo", "-root", "-tree", check=False)
        match = re.search(r"^\s*(0x[0-9a-f]+) \"panel\": \(\"panel\" \"trayer\"\)", tree, re.M)
        return match.group(1) if match else None

    def docked_icons(self):
        """The windows docked in the tray: Wine puts each tray icon of a Windows
        program there as a window of its own (explorer.exe draws them)."""
        panel = self.tray_panel()
        if not panel:
            return []
        tree = self.x("xwininfo", "-id", panel, "-tree", check=False)
        return re.findall(r"^\s*(0x[0-9a-f]+) [^\n]*\(\"explorer\.exe\" \"explorer\.exe\"\)\s+(\d+)x(\d+)", tree,
                          re.M)

    def screenshot(self, name):
        folder = Path(os.environ.get("TANDRY_SCREENSHOT_DIR", self.base))
        folder.mkdir(parents=True, exist_ok=True)
        if shutil.which("import"):
            self.x("import", "-window", "root", str(folder / f"windows_{name}.png"), check=False)
