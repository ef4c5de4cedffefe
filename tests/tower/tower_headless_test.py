"""The headless virtual tower as a test double: no display, nothing of Qt's
GUI loaded, the event record (every line valid against the shipped schema),
readiness on a descriptor and to a service manager, the exit after an idle
time, a second tower on the same socket, a counted buzz that does not spin,
and no Qt remarks on stderr.

tower_headless_test.py <qvusb-virtual-tower> <qvusb-ctl> <bundled lib dir> <schema> <README>"""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from tower_support import (HELLO, RESET, SET_BUZZER, SET_LIGHT, Checker, RawClient, Schema,
                           Tower, no_display_env, waits_in_poll_forever)

TOWER, CTL, LIB_DIR, SCHEMA_PATH, README = sys.argv[1:6]
SCHEMA = Schema(SCHEMA_PATH)
kinds_seen = set()

# Nothing of a window system, a GUI toolkit or a sound system may be mapped.
GUI_LIBRARIES = re.compile(
    r"libQt6(Gui|Widgets|Multimedia|XcbQpa|WaylandClient|OpenGL)|/platforms/|"
    r"libX11|libxcb|libwayland|libEGL|libGL|libpulse|libasound|libpipewire")


def open_tower(args=(), **kwargs):
    return Tower(TOWER, SCHEMA, ["--headless", *args], **kwargs)


def finish(c, tower):
    tower.stop()
    for event in tower.read_events():
        kinds_seen.add(event["event"])
    for problem in tower.problems:
        c.check(False, problem)
    tower.close()


def ctl(tower, *args):
    env = dict(tower.env, LD_LIBRARY_PATH=LIB_DIR)
    process = subprocess.Popen([CTL, *args], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    out, err = process.communicate(timeout=30)
    return process.pid, process.returncode, out, err


def without_times(event):
    return {k: v for k, v in event.items() if k not in ("seq", "t_ms")}


def test_the_record_of_a_session_is_exact(c):
    read_end, write_end = os.pipe()
    tower = open_tower(["--ready-fd", str(write_end)], pass_fds=(write_end,))
    os.close(write_end)
    try:
        with os.fdopen(read_end, "r") as ready:
            c.check(ready.readline() == tower.socket_path + "\n", "--ready-fd names the socket")
            c.check(ready.read() == "", "--ready-fd is closed after its line")
        with open(f"/proc/{tower.process.pid}/maps", encoding="ascii") as f:
            maps = f.read()
        c.check("libQt6Core" in maps and "libQt6Network" in maps, "Qt Core and Network in use")
        gui = sorted(set(m.group(0) for m in GUI_LIBRARIES.finditer(maps)))
        c.check(not gui, f"the headless tower loaded {gui}")
        # With nothing to do it sleeps: its main thread waits in poll with no
        # timer armed to wake it (how often it wakes is the idle benchmark's).
        idle = waits_in_poll_forever(tower.process.pid)
        if idle is None:
            print("SKIP idle: the tower's system call cannot be read here", flush=True)
        else:
            c.check(idle, "the idle headless tower never waited in poll without a timeout")

        pid1, code, out, err = ctl(tower, "light", "red", "pt1", "light", "clear", "pt4",
                                   "buzzer", "pt1", "--count", "3", "--pitch-a", "2349.3Hz",
                                   "--pitch-b", "off")
        c.check(code == 0, f"qvusb-ctl: {code} {out!r} {err!r}")
        done = tower.wait_for(lambda e: e["event"] == "buzzer_done", timeout=15)
        c.check(done is not None, "no buzzer_done")

        # A raw client: garbage, a command before its greeting, the greeting;
        # meanwhile another program finds the tower busy.
        raw = RawClient(tower.socket_path)
        c.check(raw.request(HELLO, version=9) == 3, "a frame of another version: BadFrame")
        c.check(raw.request(SET_LIGHT, (10, 1, 0, 0)) == 4, "a command before hello: NoSession")
        c.check(raw.request(HELLO) == 0, "hello: Ok")
        pid3, code, out, _ = ctl(tower, "status")
        c.check(out == "Busy\n", f"status while held: {out!r}")
        c.check(raw.request(RESET) == 0, "reset: Ok")
        raw.close()
        tower.wait_for(lambda e: e["event"] == "disconnected" and e["conn"] == 2)

        events = tower.read_events()
        me = os.getpid()
        expected = [
            {"event": "listening", "socket": tower.socket_path},
            {"event": "connected", "conn": 1, "pid": pid1},
            {"event": "open", "conn": 1, "pid": pid1},
            {"event": "light", "unit": "red", "unit_code": 10, "pattern": "pt1", "code": 2},
            {"event": "light", "unit": "clear", "unit_code": 14, "pattern": "pt4", "code": 5},
            {"event": "buzzer", "pattern": "pt1", "code": 2, "count": 3, "pitch_a_code": 26,
             "pitch_a_hz": 2349.3, "pitch_b_code": 20, "pitch_b_hz": None},
            {"event": "close", "conn": 1, "pid": pid1},
            {"event": "disconnected", "conn": 1, "pid": pid1},
            {"event": "buzzer_done", "pattern": "pt1", "code": 2, "count": 3},
            {"event": "connected", "conn": 2, "pid": me},
            {"event": "refused", "reason": "bad_frame", "conn": 2, "pid": me},
            {"event": "refused", "reason": "no_session", "conn": 2, "pid": me},
            {"event": "open", "conn": 2, "pid": me},
            {"event": "connected", "conn": 3, "pid": pid3},
            {"event": "refused", "reason": "busy", "conn": 3, "pid": pid3},
            {"event": "disconnected", "conn": 3, "pid": pid3},
            {"event": "reset"},
            {"event": "close", "conn": 2, "pid": me},
            {"event": "disconnected", "conn": 2, "pid": me},
        ]
        got = [without_times(e) for e in events]
        c.check(got == expected, "the record differs:\n" + "\n".join(
            f"{'  ' if i < len(got) and i < len(expected) and got[i] == expected[i] else '! '}"
            f"{got[i] if i < len(got) else '-'}  /  {expected[i] if i < len(expected) else '-'}"
            for i in range(max(len(got), len(expected)))))
        # Three cycles of one second, on the tower's own clock: never before
        # the pattern's end, and well before a fourth cycle would end. A busy
        # machine may wake the tower some milliseconds late, which is no fault
        # of its count.
        buzz = next((e for e in events if e["event"] == "buzzer"), None)
        if buzz and done:
            late = done["t_ms"] - buzz["t_ms"] - 3000
            c.check(0 <= late < 500, f"buzzer_done came {late} ms after the pattern's end")
    finally:
        finish(c, tower)


def test_a_peer_of_another_user_is_refused_and_recorded(c):
    if os.geteuid() != 0:
        print("SKIP other_user: needs root to act as a second user", flush=True)
        return
    shared = tempfile.mkdtemp(prefix="qv-tower-shared-")
    os.chmod(shared, 0o755)
    path = os.path.join(shared, "tower.sock")
    tower = open_tower(["--socket", path])
    try:
        c.check(tower.wait_listening(), "the tower did not listen")
        os.chmod(path, 0o666)

        def become_nobody():
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)

        # Exit 0 when the tower hangs up without a word.
        probe = ("import socket,sys\n"
                 "s = socket.socket(socket.AF_UNIX); s.settimeout(5); s.connect(sys.argv[1])\n"
                 "try:\n"
                 "    s.sendall(b'QV\\x01\\x01\\0\\0\\0\\0'); answer = s.recv(8)\n"
                 "except ConnectionError:\n"
                 "    answer = b''\n"
                 "sys.exit(0 if answer == b'' else 1)")
        # Debian's interpreter: one under root's home is out of the other user's reach.
        python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        stranger = subprocess.run([python, "-c", probe, path], preexec_fn=become_nobody,
                                  timeout=30)
        c.check(stranger.returncode == 0, "the stranger was answered")
        event = tower.wait_for(lambda e: e["event"] == "refused")
        c.check(event is not None and event["reason"] == "other_user" and event["conn"] is None,
                f"refused event: {event}")
        c.check(not any(e["event"] == "connected" for e in tower.read_events()),
                "a stranger got a connection number")
    finally:
        finish(c, tower)
        os.rmdir(shared)


def test_ready_to_a_service_manager(c):
    for name in ("path", "abstract"):
        folder = tempfile.mkdtemp(prefix="qv-notify-")
        manager = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        address = os.path.join(folder, "notify") if name == "path" else f"\0qv-notify-{os.getpid()}"
        manager.bind(address)
        manager.settimeout(20)
        tower = open_tower(env={"NOTIFY_SOCKET": address.replace("\0", "@")})
        try:
            try:
                message = manager.recv(256)
            except socket.timeout:
                message = None
            c.check(message == b"READY=1", f"{name} NOTIFY_SOCKET got {message!r}")
            c.check(tower.wait_listening(1), f"{name}: READY=1 came before listening")
        finally:
            manager.close()
            finish(c, tower)
            shutil.rmtree(folder, ignore_errors=True)
    bad = subprocess.run([TOWER, "--headless", "--ready-fd", "97"], env=no_display_env(),
                         capture_output=True, text=True, timeout=30)
    c.check(bad.returncode == 2 and "97" in bad.stderr, f"a closed --ready-fd: {bad}")


def test_exit_after_idle(c):
    tower = open_tower(["--exit-after-idle", "1"])
    try:
        c.check(tower.wait_listening(), "the tower did not listen")
        raw = RawClient(tower.socket_path)
        c.check(raw.request(HELLO) == 0, "hello: Ok")
        time.sleep(2.5)
        c.check(tower.process.poll() is None, "the tower quit while a client was connected")
        # A counted buzz of two seconds outlasts its client, and the idle
        # time starts only at its end.
        c.check(raw.request(SET_BUZZER, (2, 2, 59, 59)) == 0, "buzzer: Ok")
        raw.close()
        time.sleep(1.6)
        c.check(tower.process.poll() is None, "the tower quit while a counted buzz sounded")
        try:
            code = tower.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            code = None
        c.check(code == 0, f"no exit after the idle time: {code}")
        c.check(tower.read_events()[-1]["event"] == "buzzer_done", "the buzz was cut short")
        c.check(not os.path.exists(tower.socket_path), "the socket was left behind")
    finally:
        finish(c, tower)


def test_a_second_tower_on_the_same_socket(c):
    first = open_tower()
    try:
        c.check(first.wait_listening(), "the first tower did not listen")
        second = subprocess.run([TOWER, "--headless"], env=first.env, capture_output=True,
                                text=True, timeout=30)
        c.check(second.returncode == 1 and second.stderr ==
                f"qvusb-virtual-tower: another virtual tower is already running on "
                f"{first.socket_path}\n", f"second tower: {second.returncode} {second.stderr!r}")
        raw = RawClient(first.socket_path)
        c.check(raw.request(HELLO) == 0, "the first tower serves on")
        raw.close()
    finally:
        finish(c, first)


# The socket's path is whatever the user gave: quotes, backslashes and
# control characters still make a valid line, and the path is the one asked.
def test_the_record_stays_json_for_any_socket_path(c):
    folder = tempfile.mkdtemp(prefix="qv-tower-path-")
    odd = os.path.join(folder, 'q"b\\t\tn\nx\u00e9.sock')
    tower = Tower(TOWER, SCHEMA, ["--headless", "--socket", odd])
    try:
        event = tower.wait_for(lambda e: e["event"] == "listening")
        c.check(event is not None and event["socket"] == odd,
                f"listening event {event}, expected socket {odd!r}")
        c.check(os.path.exists(odd), "the tower listens elsewhere")
    finally:
        finish(c, tower)
        shutil.rmtree(folder, ignore_errors=True)


# A counted buzz ends on a timer that must not fire again and again once woken
# early. Three seconds of sound cost the tower a few hundredths of a second of
# CPU (ASan builds included); a spinning timer burns what a core it can get.
def test_a_counted_buzz_costs_no_cpu(c):
    for name, args in (("headless", ["--headless"]),
                       ("windowed", ["-platform", "offscreen", "--mute"])):
        tower = Tower(TOWER, SCHEMA, args)
        try:
            c.check(tower.wait_listening(), f"{name}: the tower did not listen")
            raw = RawClient(tower.socket_path)
            c.check(raw.request(HELLO) == 0, f"{name}: hello: Ok")
            waits_in_poll_forever(tower.process.pid, 5)  # start-up's work done
            before = tower.cpu_seconds()
            c.check(raw.request(SET_BUZZER, (2, 3, 59, 59)) == 0, f"{name}: buzzer: Ok")
            done = tower.wait_for(lambda e: e["event"] == "buzzer_done", timeout=15)
            used = tower.cpu_seconds() - before
            print(f"{name}: {used:.3f} s of CPU over a 3 s counted buzz", flush=True)
            c.check(done is not None, f"{name}: no buzzer_done")
            c.check(used < 0.2, f"{name}: {used:.3f} s of CPU over a 3 s counted buzz")
            raw.close()
        finally:
            finish(c, tower)


# In normal use stderr says nothing but the tower's own words.
def test_no_qt_remarks_on_stderr(c):
    for name, args in (("headless", ["--headless"]),
                       ("windowed", ["-platform", "offscreen"])):
        folder = tempfile.mkdtemp(prefix="qv-nopulse-")
        tower = Tower(TOWER, SCHEMA, args,
                      env={"PULSE_SERVER": "unix:" + os.path.join(folder, "none")})
        try:
            c.check(tower.wait_listening(), f"{name}: the tower did not listen")
            pid, code, out, err = ctl(tower, "light", "red", "pt1", "light", "green", "steady",
                                      "buzzer", "pt3", "--count", "1", "light", "blue", "pt3")
            c.check(code == 0, f"{name}: qvusb-ctl {code} {err!r}")
            tower.wait_for(lambda e: e["event"] == "buzzer_done")
            ctl(tower, "reset")
            tower.wait_for(lambda e: e["event"] == "reset")
        finally:
            tower.stop()
            lines = tower.stderr().splitlines()
            foreign = [l for l in lines if not l.startswith("qvusb-virtual-tower: ")]
            c.check(not foreign, f"{name}: stderr {lines}")
            if name == "headless":
                c.check(not lines, f"headless: stderr {lines}")
            finish(c, tower)
            os.rmdir(folder)


# The README's CI job, as printed there, with qvusb-ctl as the user's program.
def test_the_readme_ci_example(c):
    with open(README, encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"```sh\n(#!/bin/sh\n# tower-ci:.*?)```", text, re.S)
    if not c.check(match is not None, "no tower-ci script in the README"):
        return
    folder = tempfile.mkdtemp(prefix="qv-tower-ci-")
    script = os.path.join(folder, "tower-ci")
    with open(script, "w", encoding="utf-8") as f:
        f.write(match.group(1))
    os.chmod(script, 0o755)
    env = no_display_env(LD_LIBRARY_PATH=LIB_DIR, PATH=os.pathsep.join(
        [os.path.dirname(TOWER), os.path.dirname(CTL), os.environ["PATH"]]))
    cases = [
        (["light", "red", "pt1", "buzzer", "pt1", "--count", "3"], 0, ""),
        (["light", "red", "pt2", "buzzer", "pt1", "--count", "3"], 1,
         "tower-ci: red never blinked in pt1\n"),
        (["light", "red", "pt1", "buzzer", "pt2", "--count", "2"], 1,
         "tower-ci: no buzz of three ran to its end\n"),
    ]
    try:
        for args, status, said in cases:
            out = subprocess.run([script, CTL, "--quiet", *args], env=env, capture_output=True,
                                 text=True, timeout=60)
            c.check(out.returncode == status and out.stderr == said,
                    f"tower-ci {args}: exit {out.returncode}, stderr {out.stderr!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def test_every_kind_of_event_was_seen(c):
    c.check(kinds_seen == SCHEMA.kinds, f"never seen: {sorted(SCHEMA.kinds - kinds_seen)}")


sys.exit(Checker().run([
    test_the_record_of_a_session_is_exact,
    test_a_peer_of_another_user_is_refused_and_recorded,
    test_ready_to_a_service_manager,
    test_exit_after_idle,
    test_a_second_tower_on_the_same_socket,
    test_the_record_stays_json_for_any_socket_path,
    test_a_counted_buzz_costs_no_cpu,
    test_no_qt_remarks_on_stderr,
    test_the_readme_ci_example,
    test_every_kind_of_event_was_seen,
]))
