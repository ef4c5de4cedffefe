"""The real qvusb-ctl on the bundled device library, driving the virtual tower
on a private display; and meeting the demo, which holds the tower.

  ctl_tower_e2e.py <qvusb-ctl> <qvusb-virtual-tower> <qvusb-demo> <bundled lib dir> <sanitized>
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import MAIN_TITLE, Session, check, run, wait_for  # noqa: E402

CTL, TOWER, DEMO, BUNDLED_LIB_DIR, SANITIZED = sys.argv[1:6]


def session():
    s = Session(DEMO)
    s.env.pop("LD_LIBRARY_PATH", None)
    if SANITIZED in ("1", "ON", "TRUE"):
        # AddressSanitizer's dlopen wrapper hides the program's RUNPATH from
        # the loader, so a sanitized build names the folder itself.
        s.env["LD_LIBRARY_PATH"] = BUNDLED_LIB_DIR
    return s


def ctl(s, *args):
    return subprocess.run([CTL, *args], env=s.env, capture_output=True, text=True, timeout=60)


def test_the_tower_shows_what_the_commands_say():
    s = session()
    try:
        r = ctl(s, "status")
        check((r.returncode, r.stdout) == (1, "Undetected\n"), f"no tower yet: {r}")
        r = ctl(s, "light", "red", "pt1")
        check(r.returncode == 1 and "no tower found (Undetected)" in r.stderr, f"no tower: {r}")

        s.start_tower(TOWER)
        steps = [
            (["light", "red", "pt1"], "red: pt1\n", ["light unit=10 code=2"]),
            (["--quiet", "light", "g", "steady", "light", "blue", "pt4"], "",
             ["light unit=12 code=1", "light unit=13 code=5"]),
            (["buzzer", "pt2", "--count", "3", "--pitch-a", "2349.3Hz", "--pitch-b", "off"],
             "buzzer: pt2, 3 times, pitches 2349.3Hz / OFF\n",
             ["buzzer code=3 count=3 pitchA=26 pitchB=20"]),
            (["status"], "Online\n", []),
            (["reset", "light", "clear", "off"], "reset: all off\nclear: off\n",
             ["reset", "light unit=14 code=0"]),
        ]
        for args, out, shown in steps:
            before = len(s.tower_lines)
            r = ctl(s, *args)
            check((r.returncode, r.stdout, r.stderr) == (0, out, ""), f"{args}: {r}")
            # One connection per run, the commands in order, nothing else.
            wait_for(lambda: "client disconnected" in s.tower_lines[before:], 10,
                     f"{args} to disconnect; the tower said {s.tower_lines[before:]}")
            said = [line for line in s.tower_lines[before:]
                    if line not in ("client connected", "client disconnected", "buzzer done")]
            check(said == shown, f"{args}: the tower said {said}, wanted {shown}")
    finally:
        s.close()


def test_status_says_busy_while_the_demo_holds_the_tower():
    s = session()
    try:
        s.start_tower(TOWER)
        demo = s.start_demo()
        s.find_window(MAIN_TITLE)
        wait_for(lambda: "client connected" in s.tower_lines, 10, "the demo connecting")
        wait_for(lambda: "reset" in s.tower_lines, 10, "the demo's start-up reset")

        r = ctl(s, "status")
        check((r.returncode, r.stdout, r.stderr) == (1, "Busy\n", ""), f"status: {r}")
        before = len(s.tower_lines)
        r = ctl(s, "light", "red", "pt1")
        check(r.returncode == 1 and r.stdout == "", f"light: {r}")
        check(r.stderr == "qvusb-ctl: light red pt1: "
              "the tower is in use by another program (Busy)\n", f"light: {r}")
        check(not any(line.startswith("light ") for line in s.tower_lines[before:]),
              f"the tower took a light command: {s.tower_lines[before:]}")

        demo.terminate()
        check(demo.wait(timeout=15) == 0, "the demo's exit status")
        wait_for(lambda: "client disconnected" in s.tower_lines, 10, "the demo closing")
        r = ctl(s, "status")
        check((r.returncode, r.stdout) == (0, "Online\n"), f"status once the demo left: {r}")
    finally:
        s.close()


def test_a_stalled_reader_does_not_hold_the_tower():
    """Output written while the tower is open would stall with the reader; so
    the tower is free again before the first line goes out."""
    s = session()
    reader, writer = os.pipe()
    try:
        s.start_tower(TOWER)
        # A full pipe: the next write blocks until someone reads, which nobody
        # does. Enough commands that their lines overflow stdio's buffer.
        os.set_blocking(writer, False)
        try:
            while True:
                os.write(writer, b"x" * 4096)
        except BlockingIOError:
            pass
        os.set_blocking(writer, True)
        args = ["light", "red", "pt1"] * 600
        stalled = subprocess.Popen([CTL, *args], env=s.env, stdout=writer,
                                   stderr=subprocess.DEVNULL)
        os.close(writer)
        writer = -1
        wait_for(lambda: s.tower_lines.count("light unit=10 code=2") == 600, 60,
                 "the 600 commands reaching the tower")
        check(stalled.poll() is None, "qvusb-ctl did not wait for its reader")
        wait_for(lambda: ctl(s, "status").stdout == "Online\n", 10,
                 "status to answer Online while the other run's output is stalled")
        os.close(reader)
        reader = -1
        check(stalled.wait(timeout=30) != 0, "a lost output passed for success")
    finally:
        for fd in (reader, writer):
            if fd >= 0:
                os.close(fd)
        s.close()


run([test_the_tower_shows_what_the_commands_say,
     test_status_says_busy_while_the_demo_holds_the_tower,
     test_a_stalled_reader_does_not_hold_the_tower])
