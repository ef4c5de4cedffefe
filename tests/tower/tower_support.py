"""Shared by the tower's Python tests: a tower process in a private runtime
folder of its own, its event record read as it grows and checked line by line
against the shipped schema, and a raw client of the wire protocol."""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import jsonschema

HELLO, RESET, SET_LIGHT, SET_BUZZER = 1, 2, 3, 4


def no_display_env(**extra):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NOTIFY_SOCKET"):
        env.pop(name, None)
    env.update(extra)
    return env


class Schema:
    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            schema = json.load(f)
        validator = jsonschema.validators.validator_for(schema)
        validator.check_schema(schema)
        self.validator = validator(schema)
        self.kinds = set(schema["properties"]["event"]["enum"])

    def errors(self, event):
        return [e.message for e in self.validator.iter_errors(event)]


class Tower:
    """`qvusb-virtual-tower ARGS` with a fresh XDG_RUNTIME_DIR, no display,
    and its event record in a file; stopped and cleaned up on close()."""

    def __init__(self, binary, schema, args=(), env=None, record=True, pass_fds=()):
        self.root = tempfile.mkdtemp(prefix="qv-tower-")
        self.runtime = os.path.join(self.root, "run")
        os.mkdir(self.runtime, 0o700)
        self.socket_path = os.path.join(self.runtime, "qvusb-virtual-tower.sock")
        self.events_path = os.path.join(self.root, "events.jsonl")
        self.schema = schema
        self.env = no_display_env(XDG_RUNTIME_DIR=self.runtime,
                                  XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                                  **(env or {}))
        self.stderr_path = os.path.join(self.root, "stderr")
        extra = ["--events", self.events_path] if record else []
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([binary, *extra, *args], env=self.env,
                                            stdout=subprocess.PIPE, stderr=err, text=True,
                                            pass_fds=pass_fds)
        self.seen = []
        self.log = ""
        self.offset = 0
        self.problems = []

    def read_events(self):
        """The events written so far; every line checked against the schema."""
        try:
            with open(self.events_path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return self.seen
        complete = data[:data.rfind(b"\n") + 1]
        self.offset += len(complete)
        for line in complete.decode("utf-8").splitlines():
            try:
                event = json.loads(line)
            except ValueError as e:
                self.problems.append(f"not JSON: {line!r}: {e}")
                continue
            for error in self.schema.errors(event):
                self.problems.append(f"{line}: {error}")
            expected_seq = len(self.seen) + 1
            if event.get("seq") != expected_seq:
                self.problems.append(f"{line}: seq should be {expected_seq}")
            if self.seen and event.get("t_ms", 0) < self.seen[-1].get("t_ms", 0):
                self.problems.append(f"{line}: t_ms went back")
            self.seen.append(event)
        return self.seen

    def wait_for(self, predicate, timeout=10):
        """The first event (from the start of the record) that matches."""
        deadline = time.monotonic() + timeout
        while True:
            for event in self.read_events():
                if predicate(event):
                    return event
            if time.monotonic() >= deadline or self.process.poll() is not None:
                return None
            time.sleep(0.01)

    def wait_listening(self, timeout=20):
        return self.wait_for(lambda e: e["event"] == "listening", timeout) is not None

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def cpu_seconds(self):
        with open(f"/proc/{self.process.pid}/stat", encoding="ascii") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process.stdout:
            self.log = self.process.stdout.read()
            self.process.stdout.close()
            self.process.stdout = None
        return self.process.returncode

    def close(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)


class RawClient:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(5)
        self.sock.connect(path)

    def send(self, data):
        self.sock.sendall(data)

    def request(self, opcode, args=(0, 0, 0, 0), version=1):
        """The reply's status byte, or None when the tower hung up."""
        try:
            self.send(bytes([ord("Q"), ord("V"), version, opcode, *args]))
        except OSError:
            return None
        reply = b""
        while len(reply) < 8:
            try:
                chunk = self.sock.recv(8 - len(reply))
            except OSError:
                return None
            if not chunk:
                return None
            reply += chunk
        return reply[4]

    def close(self):
        self.sock.close()


class Checker:
    """Collects failures of the test functions it runs, and reports them."""

    def __init__(self):
        self.failures = []

    def check(self, condition, message):
        if not condition:
            self.failures.append(message)
            print("FAIL", message, flush=True)
        return condition

    def run(self, tests):
        for test in tests:
            before = len(self.failures)
            test(self)
            print("PASS" if len(self.failures) == before else "FAIL", test.__name__, flush=True)
        print(f"{len(self.failures)} failures", flush=True)
        return 1 if self.failures else 0


def wait_until(condition, timeout_s=10):
    """Whether `condition()` comes true within the timeout, asked every 10 ms."""
    end = time.monotonic() + timeout_s
    while not condition():
        if time.monotonic() >= end:
            return False
        time.sleep(0.01)
    return True


# poll and ppoll by machine (x86-64 and 64-bit ARM; ARM has no plain poll).
POLL_CALLS = {"x86_64": {7: "poll", 271: "ppoll"}, "aarch64": {73: "ppoll"}}


def waits_in_poll_forever(pid, deadline_s=10):
    """Whether the process's main thread comes to wait in poll with no
    timeout (nothing armed to wake it) within the deadline; None when its
    /proc/PID/task/PID/syscall cannot be read or the machine is not known."""
    calls = POLL_CALLS.get(os.uname().machine)
    path = f"/proc/{pid}/task/{pid}/syscall"
    end = time.monotonic() + deadline_s
    while True:
        try:
            with open(path, encoding="ascii") as f:
                fields = f.read().split()
        except OSError:
            return None
        if calls is None or not fields:
            return None
        name = calls.get(int(fields[0])) if fields[0].isdigit() else None
        if name is not None and len(fields) > 3:
            timeout = int(fields[3], 16)
            # poll's timeout is an int (negative waits for ever); ppoll's a
            # pointer to a timespec (none waits for ever).
            if (name == "poll" and timeout & 0x80000000) or (name == "ppoll" and timeout == 0):
                return True
        if time.monotonic() >= end:
            return False
        time.sleep(0.002)
