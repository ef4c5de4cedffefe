"""The demo started as the menu starts it, from an installed layout: the
desktop entry's Exec line brings the virtual tower up beside the demo (online,
not covered by it, and back where the user left it), and stays out of the way
when a maker's device library is in use.

    menu_start_e2e.py <usr folder of an installed layout> <maker's library dir>
                      [<bundled library dir to name, for sanitized builds>]
"""

import os
import shlex
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import MAIN_TITLE, Session, check, run, wait_for  # noqa: E402

USR = os.path.realpath(sys.argv[1])
MAKER_LIB_DIR = sys.argv[2]
NAMED_LIB_DIR = sys.argv[3] if len(sys.argv) > 3 else ""
TOWER_TITLE = "QV-USB Virtual Tower"
SHOTS = os.environ.get("QV_SCREENSHOT_DIR")


def menu_command():
    """The demo entry's Exec line, as a menu would run it (field codes dropped)."""
    entry = os.path.join(USR, "share", "applications", "qvusb-demo.desktop")
    with open(entry) as f:
        exec_line = next(line.strip()[5:] for line in f if line.startswith("Exec="))
    argv = [a for a in shlex.split(exec_line) if not a.startswith("%")]
    return argv


class WideSession(Session):
    """A 1920x1080 screen, the common desktop."""

    SCREEN = "1920x1080x24"


class NarrowSession(Session):
    """A 1280x1024 screen: the demo's fixed-size window (825 px wide, centred)
    leaves about 225 px beside it."""

    SCREEN = "1280x1024x24"


class LowSession(Session):
    """A 1366x768 laptop screen: the tower must fit in its height too."""

    SCREEN = "1366x768x24"


def session(kind=WideSession):
    s = kind(os.path.join(USR, "bin", "qvusb-demo"))
    s.env.pop("LD_LIBRARY_PATH", None)
    if NAMED_LIB_DIR:
        s.env["LD_LIBRARY_PATH"] = NAMED_LIB_DIR
    s.env["PATH"] = os.path.join(USR, "bin") + os.pathsep + s.env.get("PATH", "")
    return s


def start_from_menu(s):
    proc = subprocess.Popen(menu_command(), env=s.env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    s.procs.append(proc)
    return proc


def hello_status(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
        sock.settimeout(5)
        sock.connect(path)
        sock.sendall(bytes([ord("Q"), ord("V"), 1, 1, 0, 0, 0, 0]))
        return sock.recv(8)[4]


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def tower_processes(s):
    """This session's towers: those started from USR with its runtime folder."""
    out = subprocess.run(["pgrep", "-f", os.path.join(USR, "bin", "qvusb-virtual-tower")],
                         capture_output=True, text=True).stdout
    mine = []
    for pid in out.split():
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if ("XDG_RUNTIME_DIR=" + s.runtime).encode() in f.read().split(b"\0"):
                    mine.append(pid)
        except OSError:
            pass
    return mine


def screen_size(s):
    width, height, _ = s.SCREEN.split("x")
    return int(width), int(height)


def frame(s, window):
    """The window with its frame: left, top, right, bottom borders added."""
    x, y, width, height = s.geometry(window)
    out = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=s.env,
                         capture_output=True, text=True).stdout
    left, right, top, bottom = (int(v) for v in out.split("=")[1].split(","))
    return x - left, y - top, width + left + right, height + top + bottom


def the_tower_stands_beside_the_demo(kind):
    check(os.path.basename(menu_command()[0]) != "qvusb-demo",
          "the menu entry starts the demo alone")
    s = session(kind)
    try:
        launcher = start_from_menu(s)
        demo = s.find_window(MAIN_TITLE)
        tower = s.find_window(TOWER_TITLE)
        socket_path = os.path.join(s.runtime, "qvusb-virtual-tower.sock")
        # The demo holds the tower's one session, so another client is told
        # "busy": the tower is online for the demo.
        wait_for(lambda: hello_status(socket_path) == 1, 15, "the demo holding the tower")
        time.sleep(1)
        d, t = frame(s, demo), frame(s, tower)
        if SHOTS:
            s.screenshot(os.path.join(SHOTS, f"menu-start-{s.SCREEN.rsplit('x', 1)[0]}.png"))
        check(not overlap(d, t), f"the tower {t} overlaps the demo {d}")
        width, height = screen_size(s)
        check(t[0] >= 0 and t[1] >= 0 and t[0] + t[2] <= width and t[1] + t[3] <= height,
              f"the tower {t} is not wholly on the {width}x{height} screen")
        launcher.send_signal(signal.SIGTERM)
        check(launcher.wait(timeout=20) == 0, f"launcher exit {launcher.returncode}")
        _, err = launcher.communicate(timeout=5)
        check("no virtual tower" not in err, f"the library found no tower: {err}")
        wait_for(lambda: not tower_processes(s), 10, "the tower to end with the demo")
    finally:
        s.close()


def test_the_menu_entry_brings_the_tower_online_beside_the_demo():
    the_tower_stands_beside_the_demo(WideSession)


def test_the_tower_stands_beside_the_demo_on_a_1280_px_screen():
    the_tower_stands_beside_the_demo(NarrowSession)


def test_the_tower_stands_beside_the_demo_on_a_1366x768_screen():
    the_tower_stands_beside_the_demo(LowSession)


def test_a_makers_library_starts_no_tower():
    s = session()
    s.env["LD_LIBRARY_PATH"] = MAKER_LIB_DIR
    try:
        launcher = start_from_menu(s)
        s.find_window(MAIN_TITLE)
        time.sleep(2)
        check(not s.windows(TOWER_TITLE), "a tower window opened beside a maker's library")
        check(not tower_processes(s), "a tower runs beside a maker's library")
        launcher.send_signal(signal.SIGTERM)
        launcher.wait(timeout=20)
    finally:
        s.close()


def test_the_tower_comes_back_where_the_user_left_it():
    s = session()
    tower_bin = os.path.join(USR, "bin", "qvusb-virtual-tower")
    try:
        first = subprocess.Popen([tower_bin], env=s.env, stderr=subprocess.DEVNULL)
        s.procs.append(first)
        window = s.find_window(TOWER_TITLE)
        time.sleep(0.5)
        s.xdotool("windowmove", "--sync", window, "40", "60")
        time.sleep(0.5)
        moved = s.geometry(window)
        first.send_signal(signal.SIGTERM)
        first.wait(timeout=15)
        second = subprocess.Popen([tower_bin], env=s.env, stderr=subprocess.DEVNULL)
        s.procs.append(second)
        window = s.find_window(TOWER_TITLE)
        time.sleep(0.5)
        again = s.geometry(window)
        check(abs(again[0] - moved[0]) <= 2 and abs(again[1] - moved[1]) <= 2,
              f"moved to {moved[:2]}, came back at {again[:2]}")
    finally:
        s.close()


def test_the_sound_choice_is_kept():
    s = session()
    tower_bin = os.path.join(USR, "bin", "qvusb-virtual-tower")
    conf = os.path.join(s.config, "qvusb-virtual-tower", "qvusb-virtual-tower.conf")
    try:
        tower = subprocess.Popen([tower_bin, "--mute"], env=s.env, stderr=subprocess.DEVNULL)
        s.procs.append(tower)
        s.find_window(TOWER_TITLE)
        time.sleep(0.5)
        tower.send_signal(signal.SIGTERM)
        tower.wait(timeout=15)
        check(not os.path.exists(conf) or "sound=false" not in open(conf).read(),
              "--mute was kept as the choice for later runs")
        tower = subprocess.Popen([tower_bin], env=s.env, stderr=subprocess.DEVNULL)
        s.procs.append(tower)
        window = s.find_window(TOWER_TITLE)
        time.sleep(0.5)
        s.key(window, "alt+s")  # the Sound box's shortcut
        wait_for(lambda: os.path.exists(conf) and "sound=false" in open(conf).read(), 10,
                 "the Sound box's choice in " + conf)
    finally:
        s.close()


run([test_the_menu_entry_brings_the_tower_online_beside_the_demo,
     test_the_tower_stands_beside_the_demo_on_a_1280_px_screen,
     test_the_tower_stands_beside_the_demo_on_a_1366x768_screen,
     test_the_sound_choice_is_kept,
     test_a_makers_library_starts_no_tower,
     test_the_tower_comes_back_where_the_user_left_it])
