#!/usr/bin/env python3
"""What the virtual tower costs while nothing changes and while five units
blink, beside the demo's own cost for the same picture (10 s each, on Xvfb,
from /proc: CPU time and context switches, which count wake-ups), and which of
the tower's threads wake while the units blink: Qt's pooled painting threads
should sleep, as the tower only copies prepared pictures.

Usage: bench/tower_idle_bench.py [build dir, default build/release]
                                 [--tower <another qvusb-virtual-tower to compare>]
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
from harness import MAIN_TITLE, Session, wait_for  # noqa: E402
from tower_process_figures import line, measure, measure_threads  # noqa: E402

argv = sys.argv[1:]
tower_override = None
if "--tower" in argv:
    at = argv.index("--tower")
    tower_override = os.path.abspath(argv[at + 1])
    del argv[at:at + 2]
BUILD = os.path.abspath(argv[0] if argv else os.path.join(HERE, "..", "build", "release"))
DEMO = os.path.join(BUILD, "bin", "qvusb-demo")
TOWER = tower_override or os.path.join(BUILD, "bin", "qvusb-virtual-tower")


def thread_line(pid, seconds=5):
    spent = measure_threads(pid, seconds)
    parts = [f"{name} {count / seconds:.1f}/s"
             for _, (name, _, count) in sorted(spent.items(), key=lambda item: int(item[0]))]
    return "tower threads' wake-ups: " + ", ".join(parts)


def alive(proc, what):
    if proc.poll() is not None:
        sys.exit(f"{what} ended (status {proc.returncode}) before it was measured")


def main():
    for binary in (DEMO, TOWER):
        if not os.access(binary, os.X_OK):
            sys.exit(f"missing {binary}: build the release preset first")
    with open("/proc/loadavg") as f:
        print(f"tower: {TOWER}\nload average: {f.read().split()[0]}")
    session = Session(DEMO)
    session.env.pop("LD_LIBRARY_PATH", None)
    try:
        tower = session.start_tower(TOWER)
        time.sleep(2)
        print(line("tower, nothing lit, no client", measure(tower.pid)))

        # Five units, each blinking in one of the patterns (as window_bench.py).
        session.write_settings([0, 1, 2, 3, 4, 59, 59, 1] + [0] * 8)
        demo = session.start_demo()
        window = session.find_window(MAIN_TITLE)
        alive(demo, "the demo")
        wait_for(lambda: "client connected" in session.tower_lines, 10, "the demo connecting")
        time.sleep(1)
        print(line("tower, demo connected, all dark", measure(tower.pid)))
        gx, gy, width, height = session.geometry(window)
        for slot, radio_y in enumerate((67, 79, 91, 103, 67)):
            session.click_at(gx + 20 * width // 254, gy + (radio_y + 5) * height // 199)
            session.click_at(gx + 159 * width // 254, gy + (22 + 24 * slot + 12) * height // 199)
        wait_for(lambda: len([l for l in session.tower_lines if l.startswith("light ")]) >= 5, 10,
                 "five light commands")
        time.sleep(1)
        print("lights: " + "; ".join(l for l in session.tower_lines if l.startswith("light ")))
        alive(demo, "the demo")
        tower_figures = measure(tower.pid)
        demo_figures = measure(demo.pid)
        alive(demo, "the demo")
        print(line("tower, five units blinking", tower_figures))
        print(line("demo, the same five blinking", demo_figures))
        print(f"tower / demo: CPU {tower_figures[0] / max(demo_figures[0], 0.01):.2f}x, "
              f"wake-ups {tower_figures[1] / max(demo_figures[1], 0.1):.2f}x")
        print(thread_line(tower.pid))
        demo.terminate()
        demo.wait(timeout=20)
    finally:
        session.close()


main()
