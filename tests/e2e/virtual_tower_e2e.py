"""qvusb-demo on the bundled device library, driving the virtual tower."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import MAIN_TITLE, Session, check, run, wait_for  # noqa: E402

DEMO, TOWER, BUNDLED_LIB_DIR, SANITIZED = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]


def dlu(geometry, x, y):
    gx, gy, width, height = geometry
    return gx + x * width // 254, gy + y * height // 199


def test_a_press_in_the_demo_changes_the_tower():
    s = Session(DEMO)
    s.env.pop("LD_LIBRARY_PATH", None)
    if SANITIZED in ("1", "ON", "TRUE"):
        # AddressSanitizer's dlopen wrapper hides the program's RUNPATH from
        # the loader, so a sanitized build names the folder itself.
        s.env["LD_LIBRARY_PATH"] = BUNDLED_LIB_DIR
    try:
        s.start_tower(TOWER)
        demo = s.start_demo()
        window = s.find_window(MAIN_TITLE)
        wait_for(lambda: "client connected" in s.tower_lines, 10, "the demo connecting")
        wait_for(lambda: "reset" in s.tower_lines, 10, "the start-up reset")
        geometry = s.geometry(window)
        s.click_at(*dlu(geometry, 148 + 11, 70 + 12))  # "3": the yellow unit
        wait_for(lambda: "light unit=11 code=1" in s.tower_lines, 10,
                 f"the tower lighting yellow; it said {s.tower_lines}")
        s.click_at(*dlu(geometry, 148 + 11, 118 + 12))  # "5": the buzzer
        wait_for(lambda: any(l.startswith("buzzer code=2 count=0") for l in s.tower_lines), 10,
                 f"the buzzer; the tower said {s.tower_lines}")
        demo.send_signal(signal.SIGTERM)
        check(demo.wait(timeout=15) == 0, "exit status")
        wait_for(lambda: "client disconnected" in s.tower_lines, 10, "the demo closing")
    finally:
        s.close()


run([test_a_press_in_the_demo_changes_the_tower])
