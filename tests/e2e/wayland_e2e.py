"""Both programs on Qt's Wayland platform under a headless Weston, with no X
display at all: the demo drives the virtual tower, then closes in order on
SIGTERM and saves its settings."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, check, run, wait_for  # noqa: E402

DEMO, TOWER, BUNDLED_LIB_DIR, SANITIZED = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

DEFAULT_SETTINGS = bytes([0, 1, 2, 5, 5, 0x3B, 0x3B, 1] + [0] * 8)


def test_the_demo_drives_the_tower_on_wayland():
    s = Session(DEMO, wayland=True)
    s.env.pop("LD_LIBRARY_PATH", None)
    if SANITIZED in ("1", "ON", "TRUE"):
        # AddressSanitizer's dlopen wrapper hides the program's RUNPATH.
        s.env["LD_LIBRARY_PATH"] = BUNDLED_LIB_DIR
    try:
        tower = s.start_tower(TOWER)
        demo = s.start_demo()
        wait_for(lambda: "client connected" in s.tower_lines, 20,
                 f"the demo connecting; the tower said {s.tower_lines}")
        wait_for(lambda: "reset" in s.tower_lines, 10, "the start-up reset")
        check(demo.poll() is None and tower.poll() is None, "both programs run")
        check(not os.path.exists(s.settings_file()), "no settings file before the close")
        demo.send_signal(signal.SIGTERM)
        try:
            status = demo.wait(timeout=15)
        except Exception:
            raise AssertionError("the demo did not end after SIGTERM")
        errors = demo.stderr.read().decode()
        check(status == 0, f"exit status {status}; it said {errors!r}")
        check("qt.qpa" not in errors and "platform plugin" not in errors,
              f"Qt's platform complained: {errors!r}")
        wait_for(lambda: "client disconnected" in s.tower_lines, 10, "the demo closing")
        # The orderly close ends with the tower dark and silent: a reset.
        closing = s.tower_lines[s.tower_lines.index("reset") + 1:]
        check("reset" in closing, f"a reset at the close; the tower said {s.tower_lines}")
        with open(s.settings_file(), "rb") as f:
            check(f.read() == DEFAULT_SETTINGS, "the saved settings")
        check(tower.poll() is None, "the tower carries on")
    finally:
        s.close()


run([test_the_demo_drives_the_tower_on_wayland])
