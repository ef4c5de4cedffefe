"""The configuration dialog of the real qvusb-demo on Xvfb, driven by mouse and keys."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import MAIN_TITLE, Session, check, run, wait_for  # noqa: E402

DEMO, RECORDING_LIB_DIR = sys.argv[1], sys.argv[2]
CONFIG_TITLE = "Config Dialog"
DEFAULT_SETTINGS = bytes([0, 1, 2, 5, 5, 0x3B, 0x3B, 1] + [0] * 8)

# Dialog-unit sizes of the two windows' client areas.
MAIN_UNITS = (254, 199)
CONFIG_UNITS = (224, 187)

# Dialog-unit rectangles (x, y, width) of the controls used here. A drop-down's
# box is as high as its font wants, so it is clicked a few units below its top.
TIER_COUNT_LIST = (12, 42, 54)
COLOR_LISTS = [(36, 60 + 18 * t, 30) for t in range(5)]  # top tier first
OK_BUTTON = (108 + 21, 162 + 9)
CANCEL_BUTTON = (156 + 21, 162 + 9)
CFG_BUTTON = (204 + 9, 136 + 9)


def dlu(area, units, x, y):
    """Screen point of a dialog-unit position in a client area."""
    gx, gy, width, height = area
    return gx + x * width // units[0], gy + y * height // units[1]


def tower_picture(area, position):
    """Mid-width x, top and bottom y of tower position 0..6 in the main window,
    whose pictures are H(24) high."""
    _, _, _, height = area
    picture_height = 24 * height // MAIN_UNITS[1]
    picture_width = picture_height * 130 // 72
    x, y = dlu(area, MAIN_UNITS, 84, 24 * position)
    return x + picture_width // 2, y, y + picture_height


def column(png, x, top, bottom):
    """The pixels of one screenshot column from top to bottom, as RGB triples."""
    raw = subprocess.run(["convert", png, "-crop", f"1x{bottom - top}+{x}+{top}", "+repage",
                          "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def visible_windows(s):
    return set(s.windows(".*"))


def choose(s, area, control, text):
    """Opens a drop-down with a click, types the start of an item and takes it
    with Return, as a user picking from the list would."""
    x, y, width = control
    before = visible_windows(s)
    s.click_at(*dlu(area, CONFIG_UNITS, x + width // 2, y + 5))
    popup = wait_for(lambda: visible_windows(s) - before, 10, f"the list of {control}")
    # The open list holds the keyboard; activating a window would close it.
    s.xdotool("key", "--clearmodifiers", text)
    s.xdotool("key", "--clearmodifiers", "Return")
    wait_for(lambda: not popup & visible_windows(s), 10, f"the list of {control} to close")


def open_config(s, main):
    s.click_at(*dlu(s.geometry(main), MAIN_UNITS, *CFG_BUTTON))
    return s.geometry(s.find_window(CONFIG_TITLE))


def close_main(s, demo, main):
    s.key(main, "alt+F4")
    status = harness.wait_exit(demo)
    check(status == 0, f"exit status {status}")
    with open(s.settings_file(), "rb") as f:
        return f.read()


def shows_cap(png, picture):
    """The cap is drawn in the lower part of its picture, light grey and white;
    an empty position is black."""
    x, top, bottom = picture
    return any(min(rgb) > 180 for rgb in column(png, x, (top + bottom) // 2, bottom))


def is_blue(rgb):
    r, g, b = rgb
    return b > r + 40 and b > g + 40


def test_fourth_blue_tier_is_shown_and_saved():
    s = Session(DEMO, RECORDING_LIB_DIR)
    try:
        demo = s.start_demo()
        main = s.find_window(MAIN_TITLE)
        main_area = s.geometry(main)
        top = tower_picture(main_area, 0)
        x, y0, y1 = tower_picture(main_area, 4)
        fourth = (x, (y0 + y1) // 2)
        shot = os.path.join(s.root, "before.png")
        s.screenshot(shot)
        check(not shows_cap(shot, top), "a 3-unit tower has no cap at the top")
        check(not is_blue(s.pixel(shot, *fourth)), "position 4 is the green unit at first")

        area = open_config(s, main)
        choose(s, area, TIER_COUNT_LIST, "4")
        choose(s, area, COLOR_LISTS[3], "b")  # the new tier opens with no color
        s.click_at(*dlu(area, CONFIG_UNITS, *OK_BUTTON))
        wait_for(lambda: not s.windows("^" + CONFIG_TITLE + "$"), 10, "the dialog to close")

        shot = os.path.join(s.root, "after.png")

        def laid_out_again():
            s.screenshot(shot)
            return shows_cap(shot, top)
        wait_for(laid_out_again, 10, "the cap at the top of a 4-unit tower")
        check(is_blue(s.pixel(shot, *fourth)),
              f"position 4 shows a blue unit, got {s.pixel(shot, *fourth)}")

        # The pitches come back from the sliders' positions, not as the default code.
        saved = close_main(s, demo, main)
        check(saved == bytes([0, 1, 2, 3, 5, 0x1A, 0x14, 1] + [0] * 8),
              f"settings file {saved.hex(' ')}")
    finally:
        s.close()


def test_duplicate_color_is_refused_and_cancel_keeps_defaults():
    s = Session(DEMO, RECORDING_LIB_DIR)
    try:
        demo = s.start_demo()
        main = s.find_window(MAIN_TITLE)
        area = open_config(s, main)
        choose(s, area, COLOR_LISTS[1], "r")  # R, R, G
        s.click_at(*dlu(area, CONFIG_UNITS, *OK_BUTTON))

        box = s.find_window("Error")
        check(len(s.windows("^Error$")) == 1, "one error box")
        s.key(box, "Return")
        wait_for(lambda: not s.windows("^Error$"), 10, "the error box to close")
        check(len(s.windows("^" + CONFIG_TITLE + "$")) == 1, "the dialog stays open")

        s.click_at(*dlu(area, CONFIG_UNITS, *CANCEL_BUTTON))
        wait_for(lambda: not s.windows("^" + CONFIG_TITLE + "$"), 10, "Cancel to close it")
        saved = close_main(s, demo, main)
        check(saved == DEFAULT_SETTINGS, f"settings file {saved.hex(' ')}")
    finally:
        s.close()


run([test_fourth_blue_tier_is_shown_and_saved,
     test_duplicate_color_is_refused_and_cancel_keeps_defaults])
