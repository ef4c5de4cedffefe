"""CPU time and wake-ups of a running process, from /proc, for the tower
benchmarks."""

import os
import re
import time

TICKS = os.sysconf("SC_CLK_TCK")


def _switches(path):
    with open(path) as f:
        text = f.read()
    return sum(int(v) for v in re.findall(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)", text))


def sample(pid):
    """Whole-process CPU seconds, wake-ups of all threads, of the main thread."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / TICKS
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += _switches(f"/proc/{pid}/task/{task}/status")
        except OSError:
            pass  # a thread that ended meanwhile
    return cpu, total, _switches(f"/proc/{pid}/task/{pid}/status")


def measure(pid, seconds=10):
    """CPU % of a core, wake-ups per second (all threads, main thread)."""
    c0, t0, m0 = sample(pid)
    time.sleep(seconds)
    c1, t1, m1 = sample(pid)
    return (c1 - c0) * 100 / seconds, (t1 - t0) / seconds, (m1 - m0) / seconds


def line(label, figures):
    cpu, wakeups, main = figures
    return (f"{label:34} CPU {cpu:5.2f} % of a core   wake-ups {wakeups:7.1f}/s "
            f"(main thread {main:7.1f}/s)")
