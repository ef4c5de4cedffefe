"""The programs as unpacked from the Debian package, on Xvfb.

The demo gets no LD_LIBRARY_PATH: it must find the packaged device library
through its RUNPATH alone, and through it reach the packaged virtual tower.
"""

import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import MAIN_TITLE, Session, check, run, wait_for  # noqa: E402

ROOT = os.path.realpath(sys.argv[1])
DEMO = os.path.join(ROOT, "usr", "bin", "qvusb-demo")
TOWER = os.path.join(ROOT, "usr", "bin", "qvusb-virtual-tower")


def loaded_device_libraries(pid):
    with open(f"/proc/{pid}/maps") as f:
        paths = {line.split()[-1] for line in f if "libUSB_ZEM_Tower" in line}
    return sorted(paths)


def test_the_unpacked_demo_drives_the_unpacked_tower():
    s = Session(DEMO)
    s.env.pop("LD_LIBRARY_PATH", None)
    try:
        s.start_tower(TOWER)
        demo = s.start_demo()
        s.find_window(MAIN_TITLE)
        wait_for(lambda: "client connected" in s.tower_lines, 10,
                 f"the demo connecting; the tower said {s.tower_lines}")
        wait_for(lambda: "reset" in s.tower_lines, 10, "the start-up reset")
        # Connected is not enough: a library elsewhere on the machine would
        # connect as well.
        libraries = loaded_device_libraries(demo.pid)
        check(len(libraries) == 1 and libraries[0].startswith(ROOT + os.sep),
              f"the device library came from {libraries}, not from {ROOT}")
        demo.send_signal(signal.SIGTERM)
        check(demo.wait(timeout=15) == 0, "exit status")
        wait_for(lambda: "client disconnected" in s.tower_lines, 10, "the demo closing")
    finally:
        s.close()


run([test_the_unpacked_demo_drives_the_unpacked_tower])
