#!/usr/bin/env python3
"""The virtual tower's cost of sounding the buzzer, against the same tower
idle, in one run (10 s each, on Xvfb, the tower's window shown).

Usage: bench/tower_sound_bench.py [build dir, default build/release] [--device]

By default the tower writes its sound with --audio-out (to a scratch file),
which needs no sound card; --device plays it on the default audio output
instead. The goal: under 1 % of a core above idle while it sounds.
"""

import ctypes
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
from harness import Session  # noqa: E402
from tower_process_figures import line, measure  # noqa: E402

args = [a for a in sys.argv[1:] if not a.startswith("--")]
DEVICE = "--device" in sys.argv
BUILD = os.path.abspath(args[0] if args else os.path.join(HERE, "..", "build", "release"))
TOWER = os.path.join(BUILD, "bin", "qvusb-virtual-tower")
LIBRARY = next((os.path.join(root, f) for root, _, files in os.walk(BUILD)
                for f in files if f == "libUSB_ZEM_Tower.so"), None)

# Buzzer codes and pitches as the demo sends them: pt4 (a warble of both
# pitches), continuous; 1760.0 Hz and 3520.0 Hz.
WARBLE, CONTINUOUS, LOW, HIGH = 5, 1, 21, 33


def main():
    if not os.access(TOWER, os.X_OK) or LIBRARY is None:
        sys.exit(f"missing the tower or the library in {BUILD}: build the release preset first")
    session = Session(TOWER)
    scratch = tempfile.mkdtemp(prefix="qv-sound-bench-")
    try:
        wav = os.path.join(scratch, "bench.wav")
        extra = [] if DEVICE else ["--audio-out", wav]
        tower = subprocess.Popen([TOWER, *extra], env=session.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True)
        session.procs.append(tower)
        socket_path = os.path.join(session.runtime, "qvusb-virtual-tower.sock")
        deadline = time.monotonic() + 20
        while not os.path.exists(socket_path) and time.monotonic() < deadline:
            time.sleep(0.05)
        os.environ["XDG_RUNTIME_DIR"] = session.runtime
        lib = ctypes.CDLL(LIBRARY)
        if lib.SLT_Open() != 0:
            sys.exit("the library found no tower")
        time.sleep(2)
        print(f"tower: {TOWER}, sound to {'the audio device' if DEVICE else 'a WAV file'}")
        idle = measure(tower.pid)
        print(line("idle, connected", idle))
        results = {}
        for name, code in (("pt4 warble", WARBLE), ("continuous", CONTINUOUS)):
            lib.SLT_SetBuzEx(code, 0, LOW, HIGH)
            time.sleep(1)
            results[name] = measure(tower.pid)
            print(line(f"buzzer {name} sounding", results[name]))
            lib.SLT_SetBuzEx(0, 0, LOW, LOW)
            time.sleep(1)
        for name, figures in results.items():
            print(f"above idle while {name} sounds: {figures[0] - idle[0]:+.2f} % of a core "
                  "(goal under 1 %)")
        lib.SLT_Close()
    finally:
        session.close()
        subprocess.run(["rm", "-rf", scratch])


main()
