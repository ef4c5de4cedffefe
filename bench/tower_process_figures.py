"""CPU time and wake-ups of a running process, from /proc, for the tower
benchmarks. CPU time is the scheduler's count in nanoseconds of each thread
(/proc/PID/task/TID/schedstat): the clock-tick count of /proc/PID/stat is too
coarse for a process that uses well under one per cent of a core."""

import os
import re
import time


def _switches(path):
    with open(path) as f:
        text = f.read()
    return sum(int(v) for v in re.findall(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)", text))


def sample(pid):
    """Each thread's CPU seconds and wake-ups so far, by thread id."""
    threads = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                cpu = int(f.read().split()[0]) / 1e9
            threads[task] = (cpu, _switches(f"/proc/{pid}/task/{task}/status"))
        except OSError:
            pass  # a thread that ended meanwhile
    return threads


def measure(pid, seconds=10):
    """CPU % of a core, wake-ups per second (all threads, main thread).
    A thread that ends during the run is left out; one that starts during it
    counts from zero."""
    before = sample(pid)
    time.sleep(seconds)
    after = sample(pid)
    spent = {task: (cpu - before.get(task, (0, 0))[0], count - before.get(task, (0, 0))[1])
             for task, (cpu, count) in after.items()}
    return (sum(cpu for cpu, _ in spent.values()) * 100 / seconds,
            sum(count for _, count in spent.values()) / seconds,
            spent.get(str(pid), (0, 0))[1] / seconds)


def line(label, figures):
    cpu, wakeups, main = figures
    return (f"{label:34} CPU {cpu:5.2f} % of a core   wake-ups {wakeups:7.1f}/s "
            f"(main thread {main:7.1f}/s)")
