"""Runs the real programs on a private X display for end-to-end tests.

Each session has its own Xvfb with a window manager (so windows have a close
box and Alt+F4 works as on a desktop), its own configuration and runtime
folders, and the recording device library in LD_LIBRARY_PATH.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MAIN_TITLE = "QV-USB Demo App ver. 1.0.0"


class Failure(Exception):
    pass


class Skip(Exception):
    """What a test needs cannot be had on this machine; the reason says what."""


# ctest's SKIP_RETURN_CODE for a script whose every test was skipped.
SKIPPED = 77


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


class Session:
    SCREEN = "1280x1024x24"  # width x height x depth of the private display

    def __init__(self, demo, recording_lib_dir=None, results=None, wayland=False):
        self.demo = demo
        self.root = tempfile.mkdtemp(prefix="qv-e2e-")
        self.config = os.path.join(self.root, "config")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.config)
        os.makedirs(self.runtime, mode=0o700)
        self.log = os.path.join(self.root, "calls.log")
        self.procs = []
        self.env = dict(os.environ)
        self.env.update(XDG_CONFIG_HOME=self.config, XDG_RUNTIME_DIR=self.runtime,
                        QV_RECORD_LOG=self.log)
        if wayland:
            self.display = None
            self.env.update(WAYLAND_DISPLAY=self._start_wayland(), QT_QPA_PLATFORM="wayland")
            self.env.pop("DISPLAY", None)
        else:
            self.display = self._start_display()
            self.env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
            self.env.pop("WAYLAND_DISPLAY", None)
        if recording_lib_dir:
            self.env["LD_LIBRARY_PATH"] = recording_lib_dir
        for name, values in (results or {}).items():
            self.env["QV_RESULTS_" + name] = ",".join(str(v) for v in values)

    def _start_display(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.SCREEN,
             "-nolisten", "tcp"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.procs.append(xvfb)
        number = b""
        with os.fdopen(read_fd, "rb") as f:
            number = f.readline().strip()
        check(number, "Xvfb did not start")
        display = ":" + number.decode()
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=display),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(wm)
        time.sleep(0.5)
        return display

    def _start_wayland(self):
        """A headless Weston on a socket in the session's own runtime folder."""
        if shutil.which("weston") is None:
            raise Skip("weston is not installed")
        socket = "qv-wayland"
        self.weston_log = os.path.join(self.root, "weston.log")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        with open(self.weston_log, "w") as log:
            weston = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--socket=" + socket,
                 "--idle-time=0", "--width=1280", "--height=1024"],
                env=env, stdout=log, stderr=subprocess.STDOUT)
        self.procs.append(weston)
        path = os.path.join(self.runtime, socket)
        deadline = time.monotonic() + 20
        while not os.path.exists(path):
            if weston.poll() is not None or time.monotonic() > deadline:
                with open(self.weston_log) as log:
                    tail = log.read().strip().splitlines()[-3:]
                weston.kill()
                weston.wait()
                shutil.rmtree(self.root, ignore_errors=True)
                raise Skip("the Wayland compositor could not start: " + " / ".join(tail))
            time.sleep(0.05)
        return socket

    def settings_file(self):
        return os.path.join(self.config, "KORVANE", "QVUSB_DEMO", "initdata.bin")

    def write_settings(self, data):
        os.makedirs(os.path.dirname(self.settings_file()), exist_ok=True)
        with open(self.settings_file(), "wb") as f:
            f.write(bytes(data))

    def start_demo(self):
        proc = subprocess.Popen([self.demo], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.procs.append(proc)
        return proc

    def start_tower(self, tower):
        """The virtual tower with --log; its lines are collected from stdout."""
        import threading
        proc = subprocess.Popen([tower, "--log"], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        self.procs.append(proc)
        self.tower_lines = []

        def read():
            for line in proc.stdout:
                self.tower_lines.append(line.strip())
        threading.Thread(target=read, daemon=True).start()
        wait_for(lambda: any(l.startswith("listening ") for l in self.tower_lines), 20,
                 "the virtual tower")
        return proc

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.strip() for line in f if line.strip()]

    def xdotool(self, *args):
        out = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                             timeout=20)
        return out.stdout.strip()

    def find_window(self, title, timeout=20):
        def search():
            ids = self.xdotool("search", "--onlyvisible", "--name", "^" + title + "$")
            return ids.split()[0] if ids else None
        return wait_for(search, timeout, "window " + title)

    def windows(self, title):
        ids = self.xdotool("search", "--onlyvisible", "--name", title)
        return ids.split()

    def geometry(self, window):
        """The client area: x, y, width, height on the screen, exact to the pixel.

        xdotool's own figures count a reparenting window manager's frame offset
        twice (about a title bar too low); xwininfo's absolute corner is where
        the client really is.
        """
        out = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True,
                             text=True, timeout=20).stdout
        values = {}
        for line in out.splitlines():
            name, _, value = line.strip().partition(":")
            values[name] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def click_at(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "1")

    def key(self, window, keys):
        self.xdotool("windowactivate", "--sync", window)
        self.xdotool("key", "--clearmodifiers", keys)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=30)

    def pixel(self, png, x, y):
        out = subprocess.run(["convert", png, "-format", "%[fx:int(255*r)],%[fx:int(255*g)],"
                              "%[fx:int(255*b)]", "-crop", f"1x1+{x}+{y}", "info:"],
                             capture_output=True, text=True, check=True).stdout
        return tuple(int(v) for v in out.split(","))

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def run(tests):
    """Runs each test function; prints a closing count and sets the exit code."""
    passed = failed = skipped = 0
    for test in tests:
        try:
            test()
            passed += 1
            print("PASS", test.__name__, flush=True)
        except Skip as reason:
            skipped += 1
            print("SKIP", test.__name__ + ":", reason, flush=True)
        except Exception as error:  # a failing check or a broken harness alike
            failed += 1
            print("FAIL", test.__name__ + ":", error, flush=True)
    print(f"{passed} passed, {failed} failed, {skipped} skipped", flush=True)
    sys.exit(1 if failed else SKIPPED if skipped and not passed else 0)


def wait_exit(proc, timeout=20):
    """The program's exit status; what it said on stderr is shown when that is not 0."""
    try:
        status = proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError("the program did not end")
    if status != 0 and proc.stderr is not None:
        sys.stderr.write(proc.stderr.read().decode(errors="replace")[-4000:])
    return status
