#!/usr/bin/env python3
"""The headless virtual tower beside the windowed one: time from exec to
readiness (the line on --ready-fd, written once connections are accepted;
the windowed tower writes it after its window is shown), peak memory, and CPU
time and wake-ups over a stretch while five units blink and the buzzer sounds
a warble, with one client connected throughout. The windowed tower runs with
--mute (the headless one makes no sound either) on Qt's offscreen platform, or
on Xvfb with --xvfb. Interleaved rounds; medians with min-max.

Usage: bench/tower_headless_bench.py [build dir, default build/release]
                                     [--rounds N] [--seconds S] [--xvfb]
"""

import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tower_process_figures import measure  # noqa: E402

HELLO, SET_LIGHT, SET_BUZZER = 1, 3, 4


def option(argv, name, default):
    if name in argv:
        at = argv.index(name)
        value = argv[at + 1]
        del argv[at:at + 2]
        return type(default)(value)
    return default


argv = sys.argv[1:]
ROUNDS = option(argv, "--rounds", 5)
SECONDS = option(argv, "--seconds", 10.0)
XVFB = "--xvfb" in argv
if XVFB:
    argv.remove("--xvfb")
BUILD = os.path.abspath(argv[0] if argv else os.path.join(HERE, "..", "build", "release"))
TOWER = os.path.join(BUILD, "bin", "qvusb-virtual-tower")


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = f.readline().strip()
    if not display:
        sys.exit("Xvfb did not start")
    return xvfb, ":" + display


class Run:
    """One tower, from exec to readiness, in a runtime folder of its own."""

    def __init__(self, mode, display):
        self.root = tempfile.mkdtemp(prefix="qv-tower-bench-")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.root,
                   XDG_CONFIG_HOME=os.path.join(self.root, "config"))
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        if mode == "headless":
            args = ["--headless"]
        elif display:
            args = ["--mute"]
            env["DISPLAY"] = display
        else:
            args = ["-platform", "offscreen", "--mute"]
        read_end, write_end = os.pipe()
        started = time.perf_counter()
        self.process = subprocess.Popen([TOWER, *args, "--ready-fd", str(write_end)], env=env,
                                        pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as ready:
            self.path = ready.readline().strip()
        self.ready_ms = (time.perf_counter() - started) * 1000
        if not self.path:
            sys.exit(f"{mode}: the tower did not become ready")

    def busy_figures(self):
        """CPU and wake-ups while five units blink and the buzzer warbles."""
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.settimeout(5)
        client.connect(self.path)

        def send(opcode, args=(0, 0, 0, 0)):
            client.sendall(bytes([ord("Q"), ord("V"), 1, opcode, *args]))
            if len(client.recv(8)) != 8:
                sys.exit("the tower did not answer")

        send(HELLO)
        for unit, code in zip(range(10, 15), (2, 3, 4, 5, 2)):
            send(SET_LIGHT, (unit, code, 0, 0))
        send(SET_BUZZER, (5, 0, 59, 26))
        time.sleep(1)
        figures = measure(self.process.pid, SECONDS)
        client.close()
        return figures

    def peak_kib(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=20)
        shutil.rmtree(self.root, ignore_errors=True)


def spread(values, unit, digits=1):
    return (f"{statistics.median(values):8.{digits}f} {unit} "
            f"({min(values):.{digits}f}-{max(values):.{digits}f})")


def main():
    if not os.access(TOWER, os.X_OK):
        sys.exit(f"missing {TOWER}: build the release preset first")
    xvfb, display = start_xvfb() if XVFB else (None, None)
    with open("/proc/loadavg") as f:
        print(f"tower: {TOWER}\nwindowed on {display or 'offscreen'}; {ROUNDS} rounds, "
              f"{SECONDS:g} s busy each; load average: {f.read().split()[0]}")
    modes = ("headless", "windowed")
    results = {mode: {"ready": [], "cpu": [], "wake": [], "peak": []} for mode in modes}
    try:
        for _ in range(ROUNDS):
            for mode in modes:
                run = Run(mode, display)
                try:
                    cpu, wakeups, _ = run.busy_figures()
                    results[mode]["ready"].append(run.ready_ms)
                    results[mode]["cpu"].append(cpu)
                    results[mode]["wake"].append(wakeups)
                    results[mode]["peak"].append(run.peak_kib() / 1024)
                finally:
                    run.close()
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    for mode in modes:
        r = results[mode]
        print(f"{mode:9} exec to ready {spread(r['ready'], 'ms')}   "
              f"busy CPU {spread(r['cpu'], '% of a core', 2)}   "
              f"wake-ups {spread(r['wake'], '/s')}   peak {spread(r['peak'], 'MiB')}")
    ratio = (statistics.median(results["headless"]["ready"]) /
             statistics.median(results["windowed"]["ready"]))
    print(f"headless / windowed start-up to ready: {ratio:.2f}x")


main()
