#!/usr/bin/env python3
"""qvusb-ctl as a whole process, beside the least a C program needs for the
same three calls.

Usage: bench/ctl_bench.py [build dir, default build/release] [rounds, default 300]

Starts the virtual tower (offscreen, private runtime folder), builds
bench/ctl_floor.c with cc, then runs `qvusb-ctl light red pt1` and the floor
alternately, each as a fresh process that binds the device library by name and
makes SLT_Open, SLT_SetLight(10, 2), SLT_Close. Prints, for each, the median,
90th percentile and minimum wall time from spawn to exit and the median CPU
time; then the ratio of the medians. Goal: qvusb-ctl at most 2x the floor's
median. (No memory figure: a spawned child's peak RSS counts the parent's
image up to the exec, so it would show Python's, not the program's.)
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build",
                                                                           "release"))
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 300
WARM_UP = 20
CTL = os.path.join(BUILD, "bin", "qvusb-ctl")
TOWER = os.path.join(BUILD, "bin", "qvusb-virtual-tower")
LIB_DIR = os.path.join(BUILD, "lib", "qvusb-demo")
GOAL = 2.0


def start_tower(env):
    tower = subprocess.Popen([TOWER, "-platform", "offscreen", "--log"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    listening = threading.Event()
    lines = []

    def drain():
        for line in tower.stdout:
            lines.append(line.strip())
            if line.startswith("listening "):
                listening.set()
    threading.Thread(target=drain, daemon=True).start()
    if not listening.wait(20):
        tower.kill()
        sys.exit("the virtual tower did not start")
    return tower, lines


def run_once(argv, env):
    """Wall seconds from spawn to exit, CPU seconds."""
    t0 = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=[
        (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed with status {os.waitstatus_to_exitcode(status)}")
    return wall, usage.ru_utime + usage.ru_stime


def describe(name, samples):
    walls = sorted(s[0] * 1e3 for s in samples)
    cpu = statistics.median(s[1] * 1e3 for s in samples)
    p90 = walls[int(0.9 * (len(walls) - 1))]
    print(f"  {name:<22} median {statistics.median(walls):6.2f} ms   p90 {p90:6.2f} ms   "
          f"min {walls[0]:6.2f} ms   cpu {cpu:5.2f} ms")
    return statistics.median(walls)


def main():
    for path in (CTL, TOWER, os.path.join(LIB_DIR, "libUSB_ZEM_Tower.so")):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build the release preset first")
    scratch = tempfile.mkdtemp(prefix="qv-ctl-bench-")
    tower = None
    try:
        runtime = os.path.join(scratch, "runtime")
        os.makedirs(runtime, mode=0o700)
        floor = os.path.join(scratch, "ctl_floor")
        # Bound through a RUNPATH like qvusb-ctl, so both make the same search.
        subprocess.run(["cc", "-O2", "-o", floor, os.path.join(HERE, "ctl_floor.c"),
                        f"-Wl,-rpath,{LIB_DIR}", "-ldl"], check=True)
        env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "DISPLAY",
                                                                 "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = runtime
        tower, lines = start_tower(env)

        commands = {"qvusb-ctl light red pt1": [CTL, "light", "red", "pt1"],
                    "floor (C, dlopen)": [floor]}
        samples = {name: [] for name in commands}
        for round_ in range(WARM_UP + ROUNDS):
            # Alternate who goes first, so neither always follows the other.
            order = list(commands) if round_ % 2 == 0 else list(reversed(commands))
            for name in order:
                result = run_once(commands[name], env)
                if round_ >= WARM_UP:
                    samples[name].append(result)
        expected = 2 * (WARM_UP + ROUNDS)
        time.sleep(0.2)
        lights = sum(1 for line in lines if line == "light unit=10 code=2")
        print(f"ctl_bench: {ROUNDS} rounds (after {WARM_UP} to warm up), "
              f"the tower took {lights} of {expected} light commands")
        ctl_median = describe("qvusb-ctl light red pt1", samples["qvusb-ctl light red pt1"])
        floor_median = describe("floor (C, dlopen)", samples["floor (C, dlopen)"])
        ratio = ctl_median / floor_median
        print(f"  ratio of medians: {ratio:.2f}x (goal at most {GOAL:.0f}x): "
              f"{'met' if ratio <= GOAL else 'NOT met'}")
    finally:
        if tower is not None:
            tower.terminate()
            tower.wait(timeout=10)
        shutil.rmtree(scratch, ignore_errors=True)


main()
