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
    """Whole-process CPU seconds, wake-ups of each thread by id."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / TICKS
    threads = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            threads[task] = _switches(f"/proc/{pid}/task/{task}/status")
        except OSError:
            pass  # a thread that ended meanwhile
    return cpu, threads


def measure(pid, seconds=10):
    """CPU % of a core, wake-ups per second (all threads, main thread).
    A thread that ends during the run is left out; one that starts during it
    counts from zero."""
    c0, before = sample(pid)
    time.sleep(seconds)
    c1, after = sample(pid)
    woken = {task: count - before.get(task, 0) for task, count in after.items()}
    return ((c1 - c0) * 100 / seconds, sum(woken.values()) / seconds,
            woken.get(str(pid), 0) / seconds)


def line(label, figures):
    cpu, wakeups, main = figures
    return (f"{label:34} CPU {cpu:5.2f} % of a core   wake-ups {wakeups:7.1f}/s "
            f"(main thread {main:7.1f}/s)")
