"""qvusb-serve in front of the real virtual tower, on the bundled device
library: every route drives the tower (its log shows each command in order),
a bad batch sends nothing, the event stream follows each change, 503 without
a tower and 409 while the panel holds it.

  serve_tower_e2e.py <qvusb-serve> <qvusb-virtual-tower> <qvusb-demo> <bundled lib dir> <sanitized>
"""

import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)
from harness import MAIN_TITLE, Session, check, run, wait_for  # noqa: E402
from serve_client import Daemon  # noqa: E402

SERVE, TOWER, DEMO, BUNDLED_LIB_DIR, SANITIZED = sys.argv[1:6]
QUIET = ("client connected", "client disconnected", "buzzer done")


def session():
    s = Session(DEMO)
    s.env.pop("LD_LIBRARY_PATH", None)
    if SANITIZED in ("1", "ON", "TRUE"):
        # AddressSanitizer's dlopen wrapper hides the RUNPATH from the loader.
        s.env["LD_LIBRARY_PATH"] = BUNDLED_LIB_DIR
    return s


def said(s, before):
    return [line for line in s.tower_lines[before:] if line not in QUIET]


def test_every_route_drives_the_tower():
    s = session()
    d = Daemon(SERVE, s.env)
    try:
        status, _, body = d.request("PUT", "/api/v1/lights/red", {"pattern": "pt1"})
        check((status, json.loads(body)["error"]) == (503, "undetected"), f"no tower: {body}")
        status, _, body = d.request("GET", "/api/v1/status")
        check(json.loads(body)["device"] == "Undetected", f"status without a tower: {body}")

        s.start_tower(TOWER)
        first, second = d.events(), d.events()
        for stream in (first, second):
            check(stream.state()["device"] == "Undetected", "the state at connect")

        steps = [
            ("PUT", "/api/v1/lights/red", {"pattern": "pt1"}, ["light unit=10 code=2"]),
            ("PUT", "/api/v1/lights/g", {"pattern": "steady"}, ["light unit=12 code=1"]),
            ("PUT", "/api/v1/buzzer",
             {"pattern": "pt2", "count": 3, "pitch_a": "2349.3", "pitch_b": "off"},
             ["buzzer code=3 count=3 pitchA=26 pitchB=20"]),
            ("POST", "/api/v1/reset", b"", ["reset"]),
            ("POST", "/api/v1/commands",
             [{"command": "light", "unit": "blue", "pattern": "pt4"},
              {"command": "buzzer", "pattern": "continuous"},
              {"command": "light", "unit": "c", "pattern": "pt3"}],
             ["light unit=13 code=5", "buzzer code=1 count=0 pitchA=59 pitchB=59",
              "light unit=14 code=4"]),
        ]
        for method, path, body, shown in steps:
            before = len(s.tower_lines)
            status, _, answer = d.request(method, path, body)
            check(status == 200, f"{method} {path}: {status} {answer}")
            # One connection per request, the commands in order, nothing else.
            wait_for(lambda: "client disconnected" in s.tower_lines[before:], 10,
                     f"{path} to disconnect; the tower said {s.tower_lines[before:]}")
            check(said(s, before) == shown, f"{path}: the tower said {said(s, before)}")
            for stream in (first, second):
                state = stream.state()
                check(state == json.loads(answer), f"{path}: the event differs from the answer")

        state = json.loads(d.request("GET", "/api/v1/status")[2])
        check(state["device"] == "Online", f"device: {state}")
        check(state["lights"]["blue"]["pattern"] == "pt4"
              and state["lights"]["blue"]["source"] == "http"
              and state["lights"]["blue"]["peer"] == "127.0.0.1"
              and state["lights"]["red"]["pattern"] == "off", f"lights: {state['lights']}")
        check(state["buzzer"]["pattern"] == "continuous", f"buzzer: {state['buzzer']}")
        check(state["tower"]["units"] == ["green", "yellow", "red"], f"units: {state['tower']}")

        # A batch with one bad command sends nothing, not even a connection.
        before = len(s.tower_lines)
        status, _, answer = d.request("POST", "/api/v1/commands",
                                      [{"command": "light", "unit": "red", "pattern": "pt1"},
                                       {"command": "light", "unit": "x", "pattern": "pt1"}])
        check(status == 400 and json.loads(answer)["field"] == "[1].unit", f"{status} {answer}")
        time.sleep(1)
        check(s.tower_lines[before:] == [], f"the tower heard {s.tower_lines[before:]}")
        first.close()
        # A clean stop with one stream still open: it ends, nothing leaks.
        check(d.stop() == 0, f"the server's exit status: {d.lines[-5:]}")
        second.close()
    finally:
        d.stop()
        s.close()


def test_busy_while_the_panel_holds_the_tower():
    s = session()
    d = Daemon(SERVE, s.env)
    try:
        s.start_tower(TOWER)
        demo = s.start_demo()
        s.find_window(MAIN_TITLE)
        wait_for(lambda: "reset" in s.tower_lines, 10, "the demo's start-up reset")
        before = len(s.tower_lines)
        status, _, body = d.request("PUT", "/api/v1/lights/red", {"pattern": "pt1"})
        check((status, json.loads(body)["error"]) == (409, "busy"), f"{status} {body}")
        check(not any(l.startswith("light ") for l in s.tower_lines[before:]),
              f"the tower took a light: {s.tower_lines[before:]}")

        demo.terminate()
        check(demo.wait(timeout=15) == 0, "the demo's exit status")
        wait_for(lambda: "client disconnected" in s.tower_lines[before:], 10, "the demo closing")
        before = len(s.tower_lines)
        status, _, body = d.request("PUT", "/api/v1/lights/red", {"pattern": "pt1"})
        check(status == 200, f"once the demo left: {status} {body}")
        wait_for(lambda: "light unit=10 code=2" in s.tower_lines[before:], 10, "the light")
    finally:
        d.stop()
        s.close()


run([test_every_route_drives_the_tower,
     test_busy_while_the_panel_holds_the_tower])
