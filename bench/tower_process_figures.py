"""CPU time and wake-ups of a running process, from /proc, for the
benchmarks. CPU time is the scheduler's count in nanoseconds of each thread
(/proc/PID/task/TID/schedstat): the clock-tick count of /proc/PID/stat is too
coarse for a process that uses well under one per cent of a core."""

import os
import re
import time


def sample(pid):
    """Each live thread's name, CPU seconds and wake-ups so far, by thread id."""
    threads = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                cpu = int(f.read().split()[0]) / 1e9
            with open(f"/proc/{pid}/task/{task}/status") as f:
                status = f.read()
        except OSError:
            continue  # a thread that ended meanwhile
        name = re.search(r"Name:\s+(.*)", status).group(1)
        switches = sum(int(v) for v in re.findall(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)",
                                                  status))
        threads[task] = (name, cpu, switches)
    return threads


def measure_threads(pid, seconds=10):
    """What each thread spent over `seconds`, by thread id: (name, CPU seconds,
    wake-ups). A thread that ends meanwhile is left out; one that starts
    meanwhile counts from zero."""
    before = sample(pid)
    time.sleep(seconds)
    return {task: (name, cpu - before.get(task, (name, 0, 0))[1],
                   count - before.get(task, (name, 0, 0))[2])
            for task, (name, cpu, count) in sample(pid).items()}


def figures(pid, spent, seconds):
    """CPU % of a core, wake-ups per second (all threads, main thread)."""
    return (sum(cpu for _, cpu, _ in spent.values()) * 100 / seconds,
            sum(count for _, _, count in spent.values()) / seconds,
            spent.get(str(pid), ("", 0, 0))[2] / seconds)


def measure(pid, seconds=10):
    """figures() over `seconds`."""
    return figures(pid, measure_threads(pid, seconds), seconds)


def line(label, figures):
    cpu, wakeups, main = figures
    return (f"{label:34} CPU {cpu:5.2f} % of a core   wake-ups {wakeups:7.1f}/s "
            f"(main thread {main:7.1f}/s)")
