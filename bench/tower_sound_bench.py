#!/usr/bin/env python3
"""The virtual tower's cost of sounding the buzzer, against the same tower
idle, in one run (10 s each, on Xvfb, the tower's window shown); on a null
sink also how late what is heard follows each buzzer command.

Usage: bench/tower_sound_bench.py [build dir, default build/release]
                                  [--device | --null-sink]

By default the tower writes its sound with --audio-out (to a scratch file),
which needs no sound card; --device plays it on the default audio output
instead. The goal: under 1 % of a core above idle while it sounds, and no
wake-ups at all once the sound has ended.

--null-sink starts a private PulseAudio daemon (`pulseaudio`, Debian's
pulseaudio package; `parec` from pulseaudio-utils) with one null sink in a
scratch folder, plays the tower there, and afterwards measures latency: it
records the sink's monitor with `parec` at a 10 ms latency (which also keeps
the null sink's own buffer that short, as on a sound card) and notes when
each block arrives. Sample k of the recording is heard at T0 + k/rate; T0 is
taken as the earliest (arrival - k/rate) over all blocks, which is right to
within the monitor's latency. Each command's time is taken just before the
library call, so the figures include the trip through the socket. The first
command goes out at once after the tower starts listening; the others follow
silence, a sound, or a pause within a pattern.

Without such a client holding its latency low, a null sink with nothing to
play renders up to 2 s of silence ahead, and a stream that starts then can
rewind that only by its own latency (the server's log at -vvvv: "Requested
to rewind 34560 bytes", 180 ms): its first samples may be heard up to about
1.8 s late. That is the null sink's own way; a sound card's sink rewinds its
whole buffer.
"""

import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
from harness import Session  # noqa: E402
from tower_process_figures import figures, line, measure, measure_threads  # noqa: E402

args = [a for a in sys.argv[1:] if not a.startswith("--")]
NULL_SINK = "--null-sink" in sys.argv
DEVICE = "--device" in sys.argv or NULL_SINK
BUILD = os.path.abspath(args[0] if args else os.path.join(HERE, "..", "build", "release"))
TOWER = os.path.join(BUILD, "bin", "qvusb-virtual-tower")
LIBRARY = next((os.path.join(root, f) for root, _, files in os.walk(BUILD)
                for f in files if f == "libUSB_ZEM_Tower.so"), None)

# Buzzer codes and pitches as the demo sends them: continuous, pt1 (a slow
# beep, 0-500 ms of each second), pt4 (a warble of both pitches); 1760.0 Hz,
# 3520.0 Hz and OFF.
CONTINUOUS, PT1, WARBLE, LOW, HIGH, OFF = 1, 2, 5, 21, 33, 20
RATE = 48000
BLOCK = RATE // 1000  # 1 ms
MONITOR_LATENCY_MS = 10


def measure_split(pid, seconds=10):
    """measure()'s figures, and the % of a core taken by the threads that make
    the sound: the tower's sound thread and the audio library's (PulseAudio's
    mainloop threads)."""
    spent = measure_threads(pid, seconds)
    sound = sum(cpu for name, cpu, _ in spent.values() if name in ("sound", "threaded-ml"))
    return figures(pid, spent, seconds), sound * 100 / seconds


def start_pulse(scratch):
    """A private PulseAudio daemon with one null sink; its server address."""
    home = os.path.join(scratch, "pulse")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    config = os.path.join(home, "null.pa")
    with open(config, "w") as f:
        f.write("load-module module-null-sink sink_name=bench rate=48000\n"
                "load-module module-native-protocol-unix auth-anonymous=1\n"
                "set-default-sink bench\n")
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=home)
    env.pop("PULSE_SERVER", None)
    daemon = subprocess.Popen(["pulseaudio", "-n", "-F", config, "--exit-idle-time=-1",
                               "--daemonize=no", "--log-target=stderr"], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    native = os.path.join(runtime, "pulse", "native")
    deadline = time.monotonic() + 20
    while not os.path.exists(native) and time.monotonic() < deadline:
        time.sleep(0.05)
    if not os.path.exists(native):
        daemon.kill()
        sys.exit("the private PulseAudio daemon did not start")
    return daemon, "unix:" + native


class Monitor:
    """Records the null sink's monitor; block arrival times on our clock."""

    def __init__(self, server):
        self.proc = subprocess.Popen(
            ["parec", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=1",
             f"--latency-msec={MONITOR_LATENCY_MS}", "-d", "bench.monitor"],
            env=dict(os.environ, PULSE_SERVER=server), stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, bufsize=0)
        self.data = bytearray()
        self.origin = None  # T0: when sample 0 is heard, on time.monotonic()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            chunk = self.proc.stdout.read(4096)
            if not chunk:
                return
            now = time.monotonic()
            self.data += chunk
            start = now - (len(self.data) // 2) / RATE
            self.origin = start if self.origin is None else min(self.origin, start)

    def close(self):
        self.proc.terminate()
        self.proc.wait()
        self.thread.join()

    def loud(self):
        """Per 1 ms block, whether anything sounds."""
        samples = memoryview(bytes(self.data[:len(self.data) // 2 * 2])).cast("h")
        return [max(abs(min(samples[i:i + BLOCK])), abs(max(samples[i:i + BLOCK]))) > 200
                for i in range(0, len(samples) - BLOCK + 1, BLOCK)]

    def ms(self, t):
        return int((t - self.origin) * 1000)


def first(loud, from_ms, sounding, hold_ms=20):
    """The first ms from `from_ms` at which the sound is (or stays, for
    `sounding` false, for `hold_ms`) as asked."""
    for ms in range(max(0, from_ms), len(loud) - hold_ms):
        if sounding and loud[ms]:
            return ms
        if not sounding and not any(loud[ms:ms + hold_ms]):
            return ms
    return None


def latency(lib, monitor):
    """Sends a scripted run of commands, the first as soon as the tower takes
    them; returns (what, command ms, wanted sounding or not) for each."""
    steps = []

    def send(what, code, a, b, sounding, wait):
        steps.append((what, monitor.ms(time.monotonic()), sounding))
        lib.SLT_SetBuzEx(code, 0, a, b)
        time.sleep(wait)

    while monitor.origin is None:
        time.sleep(0.01)
    send("first command after start", CONTINUOUS, LOW, LOW, True, 0.6)
    send("stop while sounding", 0, LOW, LOW, False, 0.6)
    for _ in range(5):
        send("start after silence", CONTINUOUS, LOW, LOW, True, 0.6)
        send("stop while sounding", 0, LOW, LOW, False, 0.6)
    for _ in range(5):
        send("start after silence", CONTINUOUS, LOW, LOW, True, 0.6)
        send("new command, a silent one", CONTINUOUS, OFF, OFF, False, 0.6)
        send("new command in a pattern's pause", PT1, HIGH, HIGH, True, 0.7)
        send("new command in a pattern's pause", CONTINUOUS, LOW, LOW, True, 0.6)
        send("stop while sounding", 0, LOW, LOW, False, 0.6)
    return steps


def report_latency(monitor, steps):
    loud = monitor.loud()
    delays = {}
    unclear = 0
    for what, at, sounding in steps:
        if not sounding and not any(loud[max(0, at - 50):at]):
            unclear += 1  # nothing sounded to stop: no figure
            continue
        got = first(loud, at, sounding)
        delays.setdefault(what, []).append(None if got is None else got - at)
    print(f"latency, command to what is heard on the null sink (monitor at "
          f"{MONITOR_LATENCY_MS} ms; figures good to about that):")
    for what, values in delays.items():
        heard = [v for v in values if v is not None]
        missing = len(values) - len(heard)
        if not heard:
            print(f"  {what:36} never heard ({len(values)} times)")
            continue
        print(f"  {what:36} median {statistics.median(heard):5.0f} ms   max {max(heard):5.0f} ms"
              f"   ({len(heard)} times{f', {missing} never' if missing else ''})")
    if unclear:
        print(f"  ({unclear} stops left out: nothing sounded just before them)")


def main():
    if not os.access(TOWER, os.X_OK) or LIBRARY is None:
        sys.exit(f"missing the tower or the library in {BUILD}: build the release preset first")
    scratch = tempfile.mkdtemp(prefix="qv-sound-bench-")
    daemon = None
    if NULL_SINK:
        daemon, server = start_pulse(scratch)
        os.environ["PULSE_SERVER"] = server
    session = Session(TOWER)
    try:
        wav = os.path.join(scratch, "bench.wav")
        extra = [] if DEVICE else ["--audio-out", wav]
        errors = os.path.join(scratch, "tower.err")
        tower = subprocess.Popen([TOWER, *extra], env=session.env, stdout=subprocess.DEVNULL,
                                 stderr=open(errors, "w"))
        session.procs.append(tower)

        def still_running(phase):
            # Figures from a tower that has gone would read as a perfect 0.
            if tower.poll() is not None:
                with open(errors) as f:
                    said = f.read()[-2000:]
                sys.exit(f"the tower ended during {phase} (exit status {tower.returncode}):\n{said}")
        monitor = Monitor(server) if NULL_SINK else None
        socket_path = os.path.join(session.runtime, "qvusb-virtual-tower.sock")
        deadline = time.monotonic() + 20
        while not os.path.exists(socket_path) and time.monotonic() < deadline:
            time.sleep(0.05)
        os.environ["XDG_RUNTIME_DIR"] = session.runtime
        lib = ctypes.CDLL(LIBRARY)
        if lib.SLT_Open() != 0:
            sys.exit("the library found no tower")
        steps = []
        if monitor:
            steps = latency(lib, monitor)
            monitor.close()
            still_running("the latency run")
        time.sleep(2)
        print(f"tower: {TOWER}, sound to "
              f"{'a private null sink' if NULL_SINK else 'the audio device' if DEVICE else 'a WAV file'}")
        print(f"load average: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
        idle = measure(tower.pid)
        still_running("the idle figures")
        print(line("idle, connected", idle))
        results = {}
        for name, code in (("pt4 warble", WARBLE), ("continuous", CONTINUOUS)):
            lib.SLT_SetBuzEx(code, 0, LOW, HIGH)
            time.sleep(1)
            results[name], sound = measure_split(tower.pid)
            still_running(f"buzzer {name}")
            print(line(f"buzzer {name} sounding", results[name]))
            if DEVICE:  # with --audio-out the main thread writes the file
                print(f"{'':34} of which the sound threads {sound:5.2f} %")
            lib.SLT_SetBuzEx(0, 0, LOW, LOW)
            time.sleep(2)
        after = measure(tower.pid, 5)
        still_running("the figures after the stop")
        print(line("idle again after the stop", after))
        for name, sounding in results.items():
            print(f"above idle while {name} sounds: {sounding[0] - idle[0]:+.2f} % of a core "
                  "(goal under 1 %)")
        if monitor:
            report_latency(monitor, steps)
        lib.SLT_Close()
    finally:
        session.close()
        if daemon:
            daemon.terminate()
            daemon.wait()
        shutil.rmtree(scratch, ignore_errors=True)


main()
