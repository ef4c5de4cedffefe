#!/usr/bin/env python3
"""Whole-program figures of qvusb-demo on Xvfb, beside an empty Qt dialog.

Usage: bench/window_bench.py [build dir, default build/release]

Prints, for each program, the time from process start to its window being
mapped and its peak memory (median of several starts), their ratio to the
empty dialog, and the CPU time and main-thread wake-ups of qvusb-demo over
10 s while nothing blinks and while five units blink.
"""

import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import MAIN_TITLE, Session  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build",
                                                                           "release"))
DEMO = os.path.join(BUILD, "bin", "qvusb-demo")
EMPTY = os.path.join(BUILD, "bin", "empty_dialog")
STARTS = 7
TICKS = os.sysconf("SC_CLK_TCK")


def start_and_map(session, command, title):
    """Seconds from the start to the mapped window, and the peak RSS in KiB."""
    log = os.path.join(session.root, "time.log")
    t0 = time.monotonic()
    proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", log, command], env=session.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while True:
        ids = session.xdotool("search", "--onlyvisible", "--name", "^" + title + "$")
        if ids:
            mapped = time.monotonic() - t0
            break
        if time.monotonic() - t0 > 30:
            raise RuntimeError(title + " did not appear")
        time.sleep(0.002)
    time.sleep(0.5)  # let it settle before it is asked to end
    for child in subprocess.run(["pgrep", "-P", str(proc.pid)], capture_output=True,
                                text=True).stdout.split():
        os.kill(int(child), 15)
    proc.wait(timeout=20)
    with open(log) as f:
        peak = int(f.read().strip().splitlines()[-1])
    return mapped, peak


def cpu_and_wakeups(pid, seconds):
    def sample():
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        cpu = (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime, whole process
        with open(f"/proc/{pid}/task/{pid}/status") as f:
            text = f.read()
        switches = sum(int(v) for v in re.findall(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)",
                                                  text))
        return cpu, switches
    cpu0, sw0 = sample()
    time.sleep(seconds)
    cpu1, sw1 = sample()
    return cpu1 - cpu0, sw1 - sw0


def main():
    for binary in (DEMO, EMPTY):
        if not os.access(binary, os.X_OK):
            sys.exit(f"missing {binary}: build the release preset first")
    session = Session(DEMO)
    try:
        figures = {}
        for name, command, title in (("empty Qt dialog", EMPTY, "Empty Dialog"),
                                     ("qvusb-demo", DEMO, MAIN_TITLE)):
            runs = [start_and_map(session, command, title) for _ in range(STARTS)]
            figures[name] = (statistics.median(r[0] for r in runs),
                             statistics.median(r[1] for r in runs))
        floor_time, floor_mem = figures["empty Qt dialog"]
        print(f"{'program':18} {'start to mapped':>16} {'peak memory':>12}")
        for name, (t, m) in figures.items():
            print(f"{name:18} {t * 1000:13.0f} ms {m / 1024:9.1f} MiB")
        demo_time, demo_mem = figures["qvusb-demo"]
        print(f"ratio to the floor: start-up {demo_time / floor_time:.2f}x "
              f"(target under 1.5x), memory {demo_mem / floor_mem:.2f}x")

        # Five units, each blinking in one of the patterns.
        session.write_settings([0, 1, 2, 3, 4, 59, 59, 1] + [0] * 8)
        demo = session.start_demo()
        window = session.find_window(MAIN_TITLE)
        time.sleep(1)
        cpu, wakeups = cpu_and_wakeups(demo.pid, 10)
        print(f"idle, 10 s:          CPU {cpu:.2f} s ({cpu * 10:.2f} % of a core), "
              f"main-thread wake-ups {wakeups}")
        gx, gy, width, height = session.geometry(window)
        for slot, radio_y in enumerate((67, 79, 91, 103, 67)):
            session.click_at(gx + 20 * width // 254, gy + (radio_y + 5) * height // 199)
            session.click_at(gx + 159 * width // 254, gy + (22 + 24 * slot + 12) * height // 199)
        time.sleep(1)
        cpu, wakeups = cpu_and_wakeups(demo.pid, 10)
        print(f"five blinking, 10 s: CPU {cpu:.2f} s ({cpu * 10:.2f} % of a core), "
              f"main-thread wake-ups {wakeups}")
        demo.terminate()
        demo.wait(timeout=20)
    finally:
        session.close()


main()
