"""The real qvusb-demo on Xvfb, with the recording device library."""

import os
import signal
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import MAIN_TITLE, Session, check, run, wait_for  # noqa: E402

DEMO, RECORDING_LIB_DIR = sys.argv[1], sys.argv[2]
DEFAULT_SETTINGS = bytes([0, 1, 2, 5, 5, 0x3B, 0x3B, 1] + [0] * 8)


def session(**kwargs):
    return Session(DEMO, RECORDING_LIB_DIR, **kwargs)


def dlu(geometry, x, y):
    """Screen point of a dialog-unit position of the main window (254 x 199)."""
    gx, gy, width, height = geometry
    return gx + x * width // 254, gy + y * height // 199


def tier_center(geometry, position):
    """Middle of tower position 1..5, whose pictures are H(24) high."""
    _, _, _, height = geometry
    tower_height = 24 * height // 199
    tower_width = tower_height * 130 // 72
    x, y = dlu(geometry, 84, 24 * position)
    return x + tower_width // 2, y + tower_height // 2


def wait_exit(proc, timeout=20):
    return harness.wait_exit(proc, timeout)


def test_start_press_and_close():
    s = session()
    try:
        demo = s.start_demo()
        window = s.find_window(MAIN_TITLE)
        wait_for(lambda: len(s.calls()) >= 2, 10, "start-up calls")
        check(s.calls() == ["SLT_Reset()", "SLT_Open()"], f"start-up calls {s.calls()}")
        geometry = s.geometry(window)
        shot = os.path.join(s.root, "before.png")
        s.screenshot(shot)
        red_x, red_y = tier_center(geometry, 2)  # red: the top unit of the default tower
        before = s.pixel(shot, red_x, red_y)

        s.click_at(*dlu(geometry, 148 + 11, 46 + 12))  # button "2"
        wait_for(lambda: "SLT_SetLight(10, 1)" in s.calls(), 10, "the light command")
        shot = os.path.join(s.root, "after.png")
        wait_for(lambda: s.screenshot(shot) or s.pixel(shot, red_x, red_y)[0] > before[0] + 40,
                 5, f"a lit red unit (before {before})")
        after = s.pixel(shot, red_x, red_y)
        check(after[0] > 180, f"lit red expected, got {after}")

        s.key(window, "alt+F4")
        check(wait_exit(demo) == 0, "exit status")
        calls = s.calls()
        check(calls[-2:] == ["SLT_Reset()", "SLT_Close()"], f"closing calls {calls}")
        with open(s.settings_file(), "rb") as f:
            check(f.read() == DEFAULT_SETTINGS, "settings file bytes")
    finally:
        s.close()


def test_keyboard_reaches_the_slot_buttons():
    s = session()
    try:
        demo = s.start_demo()
        window = s.find_window(MAIN_TITLE)
        wait_for(lambda: len(s.calls()) >= 2, 10, "start-up calls")
        # Button "1" is hidden for three units, so Tab lands on "2" (red);
        # Enter does nothing there, Space presses it.
        s.key(window, "Tab")
        s.key(window, "Return")
        s.key(window, "space")
        wait_for(lambda: "SLT_SetLight(10, 1)" in s.calls(), 10, "the light command")
        check(s.calls().count("SLT_SetLight(10, 1)") == 1, f"one press only: {s.calls()}")
        s.key(window, "Tab")
        s.key(window, "space")  # "3": yellow
        wait_for(lambda: "SLT_SetLight(11, 1)" in s.calls(), 10, "the second unit")
        demo.send_signal(signal.SIGINT)
        check(wait_exit(demo) == 0, "exit status after SIGINT")
    finally:
        s.close()


def test_failed_first_reset_reopens():
    s = session(results={"Reset": [-1, 0]})
    try:
        demo = s.start_demo()
        s.find_window(MAIN_TITLE)
        wait_for(lambda: len(s.calls()) >= 4, 10, "start-up calls")
        check(s.calls() == ["SLT_Reset()", "SLT_Open()", "SLT_Reset()", "SLT_Open()"],
              f"start-up calls {s.calls()}")
        demo.send_signal(signal.SIGTERM)
        check(wait_exit(demo) == 0, "exit status after SIGTERM")
        check(s.calls()[-2:] == ["SLT_Reset()", "SLT_Close()"], "SIGTERM closes in order")
        check(os.path.exists(s.settings_file()), "SIGTERM saves the settings")
    finally:
        s.close()


def test_the_window_opens_centred_frame_and_all():
    s = session()
    try:
        demo = s.start_demo()
        window = s.find_window(MAIN_TITLE)

        def frame():
            out = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=s.env,
                                 capture_output=True, text=True, timeout=20).stdout
            return [int(v) for v in out.split("=")[1].split(",")] if "=" in out else None
        left, right, top, bottom = wait_for(frame, 10, "the window manager's frame")
        check(top > 0, "a title bar")
        # The window settles once the frame is known.
        time.sleep(0.5)
        x, y, width, height = s.geometry(window)
        frame_x, frame_y = x - left, y - top
        frame_width, frame_height = width + left + right, height + top + bottom
        check(abs(frame_x + frame_width / 2 - 1280 / 2) <= 1
              and abs(frame_y + frame_height / 2 - 1024 / 2) <= 1,
              f"frame at {frame_x},{frame_y} {frame_width}x{frame_height} on a 1280x1024 screen")
        demo.send_signal(signal.SIGTERM)
        check(wait_exit(demo) == 0, "exit status")
    finally:
        s.close()


def test_second_copy_ends_at_once_with_one_line():
    s = session()
    try:
        first = s.start_demo()
        s.find_window(MAIN_TITLE)
        second = s.start_demo()
        check(wait_exit(second, 10) == 0, "second copy's exit status")
        said = second.stderr.read().decode()
        check(said == "qvusb-demo: the demo is already running; this copy ends\n",
              f"second copy's stderr: {said!r}")
        check(len(s.windows("QV-USB Demo App")) == 1, "one window only")
        check(first.poll() is None, "the first copy carries on")
        first.send_signal(signal.SIGHUP)
        check(wait_exit(first) == 0, "exit after SIGHUP")
    finally:
        s.close()


def test_read_only_settings_show_one_error_at_exit():
    s = session()
    try:
        old = bytes([3, 1, 5, 5, 5, 21, 22, 2] + [0] * 8)
        s.write_settings(old)
        os.chmod(s.settings_file(), stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        demo = s.start_demo()
        window = s.find_window(MAIN_TITLE)
        s.key(window, "alt+F4")
        box = s.find_window("Error")
        check(len(s.windows("^Error$")) == 1, "one error box")
        s.key(box, "Return")
        check(wait_exit(demo) == 0, "exit status")
        with open(s.settings_file(), "rb") as f:
            check(f.read() == old, "the read-only file is unchanged")
    finally:
        s.close()


run([test_start_press_and_close, test_the_window_opens_centred_frame_and_all,
     test_keyboard_reaches_the_slot_buttons, test_failed_first_reset_reopens, test_second_copy_ends_at_once_with_one_line,
     test_read_only_settings_show_one_error_at_exit])
