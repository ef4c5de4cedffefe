#!/usr/bin/env python3
"""Whole-program figures of qvusb-demo on Xvfb, side by side with their floors.

Usage: bench/window_bench.py [build dir, default build/release]
           [--demo PATH] [--pairs N] [--cycles N] [--blink-pairs N] [--busy]
           [--only startup|blink|cost] [--scale 1|2 ...] [--session-bus]

startup  For QT_SCALE_FACTOR 1 and 2 (or those --scale names, which blink
         follows too): interleaved whole-process rounds of qvusb-demo, the
         one-label dialog (a Qt dialog of the main window's size showing one
         line of text in the program's font, bin/empty_dialog WxH --text: the
         floor of any window with text) and the same dialog empty: exec to the
         main window mapped and to its first frame on screen (X MapNotify,
         then the first DAMAGE event after which the window's pixels are no
         longer blank, seen by this script), and peak RSS (/usr/bin/time).
         Medians, min-max, the demo's ratio to and peak RSS above the
         one-label dialog per round (--pairs rounds), each against its goal.
         The artwork cache is warm (one start before the rounds); the first
         start is shown too.
blink    On-screen timing of the blink cycle: X DAMAGE events of the main
         window while four units blink in the four patterns, against the
         cycle's timetable, beside bin/blink_floor (a bare precise QTimer
         repainting on the same timetable). Lateness median, p99 and max per
         event of the cycle, frames missed or extra, and drift over the run.
         --busy adds a run with one core kept busy.
cost     CPU time and wake-ups (all threads and the main one) of qvusb-demo over
         10 s, idle and with five units blinking.

Without --session-bus the programs find no D-Bus session bus, as under CI;
each then tries to start one (and fails where dbus-launch is missing) when it
first speaks to the accessibility bridge. --session-bus runs a private
dbus-daemon for them, as on a desktop (needs dbus-daemon).

Needs python3-xcffib (Debian); run with /usr/bin/python3 if another python
lacks it.
"""

import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

try:
    import xcffib
    import xcffib.damage
    import xcffib.xproto
except ImportError:
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    sys.exit("window_bench: needs python3-xcffib")

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tower_process_figures import line, measure  # noqa: E402

MAIN_TITLE = "QV-USB Demo App ver. 1.0.0"
# The instants (ms into the one-second cycle) at which some pattern changes.
TIMETABLE = (0, 80, 100, 250, 330, 500, 600, 750)
CYCLE = 1000.0
SESSION_BUS = False


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("build", nargs="?", default=os.path.join(HERE, "..", "build", "release"))
    p.add_argument("--demo", help="qvusb-demo to measure (default: the build's)")
    p.add_argument("--pairs", type=int, default=15)
    p.add_argument("--cycles", type=int, default=30)
    p.add_argument("--blink-pairs", type=int, default=3)
    p.add_argument("--busy", action="store_true")
    p.add_argument("--only", choices=("startup", "blink", "cost"))
    p.add_argument("--scale", dest="scales", type=int, action="append", choices=(1, 2),
                   help="start-up and blink at this QT_SCALE_FACTOR only (repeatable; default 1 and 2)")
    p.add_argument("--session-bus", action="store_true",
                   help="give the programs a private D-Bus session bus, as on a desktop")
    args = p.parse_args()
    args.scales = sorted(set(args.scales or (1, 2)))
    return args


class Display:
    """A private Xvfb, large enough for the window at scale 2, no window manager."""

    def __init__(self):
        self.root_dir = tempfile.mkdtemp(prefix="qv-bench-")
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "2560x1600x24", "-nolisten",
             "tcp"], pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd, "rb") as f:
            self.name = ":" + f.readline().strip().decode()
        for sub in ("config", "runtime", "cache"):
            os.makedirs(os.path.join(self.root_dir, sub), mode=0o700)
        self.env = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb",
                        XDG_CONFIG_HOME=os.path.join(self.root_dir, "config"),
                        XDG_RUNTIME_DIR=os.path.join(self.root_dir, "runtime"),
                        XDG_CACHE_HOME=os.path.join(self.root_dir, "cache"))
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_LOGGING_RULES", None)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.bus_pid = None
        if SESSION_BUS:
            address, pid = subprocess.run(
                ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                env=self.env, check=True, capture_output=True, text=True).stdout.split()
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
            self.bus_pid = int(pid)
        self.conn = xcffib.connect(display=self.name)
        self.root = self.conn.get_setup().roots[0].root
        self.conn.core.ChangeWindowAttributes(
            self.root, xcffib.xproto.CW.EventMask,
            [xcffib.xproto.EventMask.SubstructureNotify])
        self.damage = self.conn(xcffib.damage.key)
        self.damage.QueryVersion(1, 1).reply()
        self.conn.flush()

    def write_settings(self, data):
        folder = os.path.join(self.root_dir, "config", "KORVANE", "QVUSB_DEMO")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "initdata.bin"), "wb") as f:
            f.write(bytes(data))

    def events(self, timeout):
        """X events as (monotonic seconds, event) until `timeout` s pass without any."""
        fd = self.conn.get_file_descriptor()
        while True:
            event = self.conn.poll_for_event()
            if event is None:
                ready, _, _ = select.select([fd], [], [], timeout)
                if not ready:
                    return
                continue
            yield time.monotonic(), event

    def title(self, window):
        reply = self.conn.core.GetProperty(False, window, xcffib.xproto.Atom.WM_NAME,
                                           xcffib.xproto.GetPropertyType.Any, 0, 256).reply()
        return bytes(reply.value.buf()).decode("utf-8", "replace")

    def geometry(self, window):
        g = self.conn.core.GetGeometry(window).reply()
        return g.x, g.y, g.width, g.height

    def shows_content(self, window):
        """Whether the window's middle row holds anything but zeros. A newly
        mapped window reports one damage at once with nothing in it (read
        back: every byte zero); the program's own first frame comes after."""
        _, _, w, h = self.geometry(window)
        reply = self.conn.core.GetImage(xcffib.xproto.ImageFormat.ZPixmap, window, 0, h // 2, w,
                                        1, 0xFFFFFFFF).reply()
        return any(bytes(reply.data.buf()))

    def watch(self, window):
        d = self.conn.generate_id()
        self.damage.Create(d, window, xcffib.damage.ReportLevel.RawRectangles)
        self.conn.flush()
        return d

    def drain(self):
        while self.conn.poll_for_event() is not None:
            pass

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=20,
                       capture_output=True)

    def close(self):
        if self.bus_pid:
            os.kill(self.bus_pid, 15)
        self.conn.disconnect()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.root_dir, ignore_errors=True)


def start_once(display, command, title, scale):
    """Seconds from exec to the window mapped and to its first frame, the
    logical window size, the peak RSS in KiB, and the CPU seconds of the whole
    run (start-up, 0.3 s idle, and the orderly end)."""
    log = os.path.join(display.root_dir, "time.log")
    env = dict(display.env, QT_SCALE_FACTOR=str(scale))
    display.drain()
    t0 = time.monotonic()
    proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", log, *command], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = frame = None
    size = None
    for t, event in display.events(10):
        if mapped is None and isinstance(event, xcffib.xproto.MapNotifyEvent) \
                and not event.override_redirect and display.title(event.window) == title:
            mapped = t - t0
            display.watch(event.window)
            _, _, w, h = display.geometry(event.window)
            size = (round(w / scale), round(h / scale))
        elif mapped is not None and isinstance(event, xcffib.damage.NotifyEvent) \
                and display.shows_content(event.drawable):
            frame = t - t0
            break
    if mapped is None:
        raise RuntimeError(f"{title} did not appear")
    time.sleep(0.3)
    for child in subprocess.run(["pgrep", "-P", str(proc.pid)], capture_output=True,
                                text=True).stdout.split():
        os.kill(int(child), 15)
    _, _, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0
    cpu = usage.ru_utime + usage.ru_stime
    with open(log) as f:
        peak = int(f.read().strip().splitlines()[-1])
    return mapped, frame, size, peak, cpu


def spread(values, scale=1.0, fmt="{:.1f}"):
    v = [x * scale for x in values if x is not None]
    if not v:
        return "-"
    return (fmt.format(statistics.median(v)) + " (" + fmt.format(min(v)) + "-" +
            fmt.format(max(v)) + ")")


# The goals of the demo against the one-label dialog, per scale: the ratio of
# the times to the mapped window and the extra peak RSS in MiB.
STARTUP_GOALS = {1: (1.08, 1.5), 2: (1.08, 2.5)}


def startup(args, demo, empty):
    print("== start-up: exec to main window mapped / first frame, peak RSS; "
          f"{args.pairs} interleaved rounds per scale, artwork cache warm; beside the "
          "one-label dialog (a dialog of the same size showing one line in the program's "
          "font, the floor) and the empty dialog (information)")
    for scale in args.scales:
        display = Display()
        try:
            first = start_once(display, [demo], MAIN_TITLE, scale)
            size = f"{first[2][0]}x{first[2][1]}"
            programs = (("demo", [demo], MAIN_TITLE),
                        ("label", [empty, size, "--text"], "Empty Dialog"),
                        ("empty", [empty, size], "Empty Dialog"))
            for _, command, title in programs[1:]:
                start_once(display, command, title, scale)  # warm the page cache
            rows = {name: [] for name, _, _ in programs}
            for i in range(args.pairs):
                for name, command, title in programs[i % 3:] + programs[:i % 3]:
                    rows[name].append(start_once(display, command, title, scale))
        finally:
            display.close()
        print(f"-- QT_SCALE_FACTOR={scale}, window {size} logical pixels; first start of the "
              f"demo (cold artwork cache): mapped {first[0] * 1000:.1f} ms, "
              f"frame {first[1] * 1000:.1f} ms, peak {first[3] / 1024:.1f} MiB")
        d, t, e = rows["demo"], rows["label"], rows["empty"]
        print(f"   {'':14} {'qvusb-demo':>22} {'one-label dialog':>22} {'demo/label per round':>22}"
              f" {'empty dialog':>22}")
        for label, index, scale_by in (("mapped ms", 0, 1000), ("first frame ms", 1, 1000),
                                       ("CPU ms", 4, 1000)):
            ratios = [a[index] / b[index] for a, b in zip(d, t) if a[index] and b[index]]
            print(f"   {label:14} {spread([r[index] for r in d], scale_by):>22} "
                  f"{spread([r[index] for r in t], scale_by):>22} "
                  f"{spread(ratios, 1, '{:.2f}'):>22} "
                  f"{spread([r[index] for r in e], scale_by):>22}")
        extra = [(a[3] - b[3]) / 1024 for a, b in zip(d, t)]
        print(f"   {'peak RSS MiB':14} {spread([r[3] for r in d], 1 / 1024):>22} "
              f"{spread([r[3] for r in t], 1 / 1024):>22} "
              f"{'+' + spread(extra, 1, '{:.2f}') + ' MiB':>22} "
              f"{spread([r[3] for r in e], 1 / 1024):>22}")

        def median(rows, index):
            return statistics.median(r[index] for r in rows)

        goal_ratio, goal_mib = STARTUP_GOALS[scale]
        pair_ratio = statistics.median(a[0] / b[0] for a, b in zip(d, t))
        extra_mib = statistics.median(extra)
        print(f"   against the one-label dialog: mapped {pair_ratio:.2f}x per round "
              f"(ratio of medians {median(d, 0) / median(t, 0):.2f}x; goal <= {goal_ratio}x) "
              f"{'MET' if pair_ratio <= goal_ratio else 'NOT MET'}; peak RSS "
              f"{extra_mib:+.2f} MiB per round (goal <= +{goal_mib}) "
              f"{'MET' if extra_mib <= goal_mib else 'NOT MET'}")
        print(f"   information: demo against the empty dialog {median(d, 0) / median(e, 0):.2f}x, "
              f"{(median(d, 3) - median(e, 3)) / 1024:+.2f} MiB; the one-label dialog against "
              f"the empty one {median(t, 0) / median(e, 0):.2f}x, "
              f"{(median(t, 3) - median(e, 3)) / 1024:+.2f} MiB")


def frames_of(events, gap=0.004):
    """Damage events grouped into frames: (time of the first event) per frame."""
    frames = []
    for t in events:
        if not frames or t - frames[-1][1] > gap:
            frames.append([t, t])
        else:
            frames[-1][1] = t
    return [f[0] for f in frames]


def analyse(frames):
    """Lateness (ms) of each frame against the cycle's timetable, per event.

    A cycle starts with the frame after the cycle's one long pause (750 to
    1000 ms); the timetable is anchored on the least late of those starts.
    Each due event takes the first frame from 5 ms before it up to 5 ms
    before the next event; an event without one is missed, a frame that no
    event takes is extra."""
    starts = [frames[i] for i in range(1, len(frames)) if 0.2 <= frames[i] - frames[i - 1] <= 0.3]
    if not starts:
        return None
    s0 = starts[0]
    anchor = s0 + min((t - s0) - round(t - s0) for t in starts)
    due = []
    cycle = 0
    while anchor + cycle <= frames[-1]:
        due += [(cycle, p, anchor + cycle + p / 1000) for p in TIMETABLE
                if anchor + cycle + p / 1000 <= frames[-1] + 0.01]
        cycle += 1
    late = {}
    taken = set()
    missed = 0
    for k, (c, p, e) in enumerate(due):
        hi = due[k + 1][2] - 0.005 if k + 1 < len(due) else e + 0.2
        hit = next((i for i, t in enumerate(frames) if e - 0.005 <= t < hi and i not in taken), None)
        if hit is None:
            missed += 1
            continue
        taken.add(hit)
        late.setdefault(p, []).append((c, (frames[hit] - e) * 1000))
    extra = sum(1 for i, t in enumerate(frames) if t >= anchor - 0.005 and i not in taken)
    cs = sorted(late.get(0, []))
    drift = 0.0
    if len(cs) > 2:
        xs = [c for c, _ in cs]
        ys = [l for _, l in cs]
        mx, my = statistics.mean(xs), statistics.mean(ys)
        slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
        drift = slope * (xs[-1] - xs[0])
    return {"late": late, "missed": missed, "extra": extra, "drift": drift, "cycles": cycle}


def percentile(values, q):
    v = sorted(values)
    return v[min(len(v) - 1, int(round(q * (len(v) - 1))))]


def blink_run(display, program, scale, cycles):
    env = dict(display.env, QT_SCALE_FACTOR=str(scale))
    display.drain()
    if program == "demo":
        display.write_settings([0, 1, 2, 3, 4, 59, 59, 1] + [0] * 8)
        proc = subprocess.Popen([DEMO], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        title = MAIN_TITLE
    else:
        proc = subprocess.Popen([FLOOR], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        title = "Blink Floor"
    window = None
    for _, event in display.events(10):
        if isinstance(event, xcffib.xproto.MapNotifyEvent) and not event.override_redirect \
                and display.title(event.window) == title:
            window = event.window
            break
    if window is None:
        raise RuntimeError(title + " did not appear")
    time.sleep(1.0)
    gx, gy, w, h = display.geometry(window)
    display.watch(window)
    display.drain()
    clicks = []
    if program == "demo":
        for slot, radio_y in enumerate((67, 79, 91, 103)):
            display.xdotool("mousemove", str(gx + 20 * w // 254),
                            str(gy + (radio_y + 5) * h // 199), "click", "1")
            display.xdotool("mousemove", str(gx + 159 * w // 254),
                            str(gy + (22 + 24 * slot + 12) * h // 199), "click", "1")
            clicks.append(time.monotonic())
    else:
        display.xdotool("mousemove", str(gx + w // 2), str(gy + h // 2), "click", "1")
        clicks.append(time.monotonic())
    # Park the pointer away from the window so no hover repaints mix in.
    display.xdotool("mousemove", "2500", "1500")
    events = []
    end = time.monotonic() + cycles + 1.5
    for t, event in display.events(2):
        if isinstance(event, xcffib.damage.NotifyEvent):
            events.append(t)
        if t > end:
            break
    proc.terminate()
    proc.wait(timeout=20)
    return analyse([t for t in frames_of(events) if t > clicks[-1] + 0.3])


def blink(args):
    print(f"== blink on screen: X DAMAGE of the window vs the cycle's timetable, {args.cycles} "
          f"cycles per run, {args.blink_pairs} interleaved pairs per scale; lateness in ms, "
          "after the due time, the least late cycle start of each run counting as on time)")
    loads = [("idle", False)] + ([("one core busy", True)] if args.busy else [])
    for load_name, busy in loads:
        for scale in args.scales:
            display = Display()
            burner = None
            if busy:
                burner = subprocess.Popen([sys.executable, "-c", "while True: pass"])
            try:
                runs = {"demo": [], "floor": []}
                for i in range(args.blink_pairs):
                    order = ("demo", "floor") if i % 2 == 0 else ("floor", "demo")
                    for program in order:
                        result = blink_run(display, program, scale, args.cycles)
                        if result:
                            runs[program].append(result)
            finally:
                if burner:
                    burner.terminate()
                    burner.wait()
                display.close()
            print(f"-- {load_name}, QT_SCALE_FACTOR={scale}")
            print(f"   {'event (ms)':10} {'demo p50':>9} {'p99':>7} {'max':>7}   "
                  f"{'floor p50':>9} {'p99':>7} {'max':>7}   {'p99 diff':>8}")
            total = {}
            for point in TIMETABLE:
                row = []
                for program in ("demo", "floor"):
                    values = [l for r in runs[program] for _, l in r["late"].get(point, [])]
                    total.setdefault(program, []).extend(values)
                    row.append((statistics.median(values), percentile(values, 0.99),
                                max(values)) if values else (float("nan"),) * 3)
                print(f"   {point:10} {row[0][0]:9.2f} {row[0][1]:7.2f} {row[0][2]:7.2f}   "
                      f"{row[1][0]:9.2f} {row[1][1]:7.2f} {row[1][2]:7.2f}   "
                      f"{row[0][1] - row[1][1]:+8.2f}")
            for program in ("demo", "floor"):
                v = total.get(program, [])
                rs = runs[program]
                if not v:
                    print(f"   {program}: no frames")
                    continue
                print(f"   {program:5} all events: p50 {statistics.median(v):.2f}, p99 "
                      f"{percentile(v, 0.99):.2f}, max {max(v):.2f}; missed "
                      f"{sum(r['missed'] for r in rs)}, extra {sum(r['extra'] for r in rs)}, "
                      f"drift over a run {', '.join('%+.2f' % r['drift'] for r in rs)} ms")


def cost():
    print("== cost of qvusb-demo over 10 s")
    display = Display()
    try:
        display.write_settings([0, 1, 2, 3, 4, 59, 59, 1] + [0] * 8)
        proc = subprocess.Popen([DEMO], env=display.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        window = None
        for _, event in display.events(10):
            if isinstance(event, xcffib.xproto.MapNotifyEvent) and \
                    display.title(event.window) == MAIN_TITLE:
                window = event.window
                break
        time.sleep(1)
        print("   " + line("idle", measure(proc.pid)))
        gx, gy, w, h = display.geometry(window)
        for slot, radio_y in enumerate((67, 79, 91, 103, 67)):
            display.xdotool("mousemove", str(gx + 20 * w // 254),
                            str(gy + (radio_y + 5) * h // 199), "click", "1")
            display.xdotool("mousemove", str(gx + 159 * w // 254),
                            str(gy + (22 + 24 * slot + 12) * h // 199), "click", "1")
        display.xdotool("mousemove", "2500", "1500")
        time.sleep(1)
        print("   " + line("five units blinking", measure(proc.pid)))
        proc.terminate()
        proc.wait(timeout=20)
    finally:
        display.close()


def main():
    global DEMO, FLOOR, SESSION_BUS
    args = parse()
    SESSION_BUS = args.session_bus
    build = os.path.abspath(args.build)
    DEMO = os.path.abspath(args.demo) if args.demo else os.path.join(build, "bin", "qvusb-demo")
    empty = os.path.join(build, "bin", "empty_dialog")
    FLOOR = os.path.join(build, "bin", "blink_floor")
    for binary in (DEMO, empty, FLOOR):
        if not os.access(binary, os.X_OK):
            sys.exit(f"missing {binary}: build the release preset first")
    with open("/proc/loadavg") as f:
        print("load average at start:", " ".join(f.read().split()[:3]), "on",
              os.cpu_count(), "cores;", "a private session bus" if SESSION_BUS else
              "no session bus")
    if args.only in (None, "startup"):
        startup(args, DEMO, empty)
    if args.only in (None, "blink"):
        blink(args)
    if args.only in (None, "cost"):
        cost()
    with open("/proc/loadavg") as f:
        print("load average at end:", " ".join(f.read().split()[:3]))


main()
