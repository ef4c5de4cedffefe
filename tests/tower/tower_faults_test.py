"""The tower against what goes wrong around it: connections that never say a
word while a client wants in, start-up on a socket path that cannot be used,
and a client that came and went while the tower was stopped.

tower_faults_test.py <qvusb-virtual-tower> <qvusb-ctl> <bundled lib dir> <schema>"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

from tower_support import (HELLO, Checker, RawClient, Schema, Tower, no_display_env, wait_until,
                           waits_in_poll_forever)

TOWER, CTL, LIB_DIR, SCHEMA_PATH = sys.argv[1:5]
SCHEMA = Schema(SCHEMA_PATH)
NOBODY = 65534


def ctl_status(tower):
    env = dict(tower.env, LD_LIBRARY_PATH=LIB_DIR)
    out = subprocess.run([CTL, "status"], env=env, capture_output=True, text=True, timeout=30)
    return out.stdout.strip()


def open_fds(tower):
    return len(os.listdir(f"/proc/{tower.process.pid}/fd"))


def check_record(c, tower, name):
    """Every connection the record begins, it ends; every session too."""
    events = tower.read_events()
    for problem in tower.problems:
        c.check(False, f"{name}: {problem}")
    for begin, end in (("connected", "disconnected"), ("open", "close")):
        begun = [e["conn"] for e in events if e["event"] == begin]
        ended = [e["conn"] for e in events if e["event"] == end]
        c.check(sorted(begun) == sorted(ended) and len(set(ended)) == len(ended),
                f"{name}: {begin} {begun} but {end} {ended}")


# Connections that never greet take the tower's slots; a client that speaks
# still gets in, or is told Busy, at once, and the silent ones stay bounded.
def test_silent_connections_do_not_shut_out_a_client(c):
    tower = Tower(TOWER, SCHEMA, ["--headless"])
    silent = []
    try:
        c.check(tower.wait_listening(), "the tower did not listen")
        waits_in_poll_forever(tower.process.pid, 5)  # start-up's files all open
        baseline = open_fds(tower)
        for count in (8, 40):
            while len(silent) < count:
                silent.append(RawClient(tower.socket_path))
            c.check(ctl_status(tower) == "Online", f"{count} silent connections: not Online")
        wait_until(lambda: open_fds(tower) - baseline <= 8, 5)
        held = open_fds(tower) - baseline
        c.check(held <= 8, f"the tower holds {held} connections' descriptors")

        holder = RawClient(tower.socket_path)
        c.check(holder.request(HELLO) == 0, "the holder's hello: Ok")
        while len(silent) < 48:
            silent.append(RawClient(tower.socket_path))
        c.check(ctl_status(tower) == "Busy", "a client the tower cannot serve is told Busy")
        c.check(holder.request(HELLO) == 0, "the holder kept its session")
        refused = [e for e in tower.read_events()
                   if e["event"] == "refused" and e["reason"] == "no_greeting"]
        c.check(len(refused) >= 40, f"only {len(refused)} silent connections gave way")
        holder.close()
        for client in silent:
            client.close()
        # The last of them end within the greeting's deadline.
        def all_ended():
            events = tower.read_events()
            return (sum(e["event"] == "connected" for e in events) ==
                    sum(e["event"] == "disconnected" for e in events))
        c.check(wait_until(all_ended, 10), "some silent connections never ended")
    finally:
        tower.stop()
        check_record(c, tower, "silent connections")
        tower.close()


# A client that greeted and hung up while the tower was stopped: the log
# and the record show its session begin and end, in that order.
def test_a_client_gone_while_the_tower_was_stopped(c):
    tower = Tower(TOWER, SCHEMA, ["--headless", "--log"])
    try:
        c.check(tower.wait_listening(), "the tower did not listen")
        tower.process.send_signal(signal.SIGSTOP)
        client = RawClient(tower.socket_path)
        client.send(bytes([ord("Q"), ord("V"), 1, HELLO, 0, 0, 0, 0]))
        client.close()
        tower.process.send_signal(signal.SIGCONT)
        tower.wait_for(lambda e: e["event"] == "disconnected")
    finally:
        tower.stop()
        lines = tower.log.splitlines()
        c.check(lines[1:] == ["client connected", "client disconnected"], f"log {lines}")
        kinds = [e["event"] for e in tower.read_events()]
        c.check(kinds == ["listening", "connected", "open", "close", "disconnected"],
                f"record {kinds}")
        check_record(c, tower, "stopped tower")
        tower.close()


def run_tower(args, env, user=None):
    def become(uid):
        def switch():
            os.setgroups([])
            os.setgid(uid)
            os.setuid(uid)
        return switch

    return subprocess.run([TOWER, "--headless", *args], env=env, capture_output=True, text=True,
                          timeout=30, preexec_fn=become(user) if user is not None else None)


# Each start-up mistake says what is wrong and names the path it is about.
def test_start_up_messages(c):
    root = tempfile.mkdtemp(prefix="qv-tower-msg-")
    try:
        runtime = os.path.join(root, "run")
        os.mkdir(runtime, 0o700)
        with open(os.path.join(root, "file"), "w", encoding="ascii") as f:
            f.write("not a folder")
        long_path = os.path.join(root, "x" * 120 + ".sock")
        long_runtime = os.path.join(root, "r" * 90)
        os.mkdir(long_runtime, 0o700)
        long_socket = long_runtime + "/qvusb-virtual-tower.sock"
        env = no_display_env(XDG_RUNTIME_DIR=runtime,
                             XDG_CONFIG_HOME=os.path.join(root, "config"))
        say = "qvusb-virtual-tower: "
        cases = [
            (["--socket", ""], env, 2, say + "the --socket path is empty (see --help)\n"),
            (["--socket", f"{root}/missing/t.sock"], env, 1,
             say + f"cannot listen on {root}/missing/t.sock: "
                   f"the folder {root}/missing does not exist\n"),
            (["--socket", f"{root}/file/t.sock"], env, 1,
             say + f"cannot listen on {root}/file/t.sock: {root}/file is not a folder\n"),
            (["--socket", long_path], env, 1,
             say + f"cannot listen on {long_path}: the path is {len(long_path)} bytes long; "
                   "a socket's path holds at most 107\n"),
            ([], dict(env, XDG_RUNTIME_DIR=long_runtime), 1,
             say + f"the socket path {long_socket} is {len(long_socket)} bytes long; "
                   "a socket's path holds at most 107\n"),
            (["--events", f"{root}/missing/e.jsonl"], env, 1,
             say + f"cannot write the event record {root}/missing/e.jsonl: "
                   "No such file or directory\n"),
            (["--exit-after-idle", "0"], env, 2,
             say + "--exit-after-idle needs whole seconds from 1 to 2147483, not '0' "
                   "(see --help)\n"),
            (["--ready-fd", "-1"], env, 2,
             say + "--ready-fd needs a descriptor number, not '-1' (see --help)\n"),
            (["--audio-out", f"{root}/a.wav"], env, 2,
             say + "--audio-out needs the windowed tower; the headless one makes no sound "
                   "(see --help)\n"),
        ]
        # Bytes that are not UTF-8 in a path, shown as U+FFFD.
        not_utf8 = os.path.join(os.fsencode(root), b"t\xff")
        os.mkdir(not_utf8, 0o700)
        cases += [
            (["--socket", not_utf8 + b"/t.sock"], env, 2,
             say + f"'{root}/t\ufffd/t.sock' is not valid UTF-8 (see --help)\n"),
            ([], dict(env, XDG_RUNTIME_DIR=not_utf8), 1,
             say + f"the socket path {root}/t\ufffd/qvusb-virtual-tower.sock "
                   "is not valid UTF-8\n"),
        ]
        for args, case_env, status, message in cases:
            out = run_tower(args, case_env)
            c.check(out.returncode == status and out.stderr == message,
                    f"{args}: exit {out.returncode}, stderr {out.stderr!r}, "
                    f"expected {status} {message!r}")

        # The private folder in /tmp, when it is someone else's: only as root,
        # as another user, and only when that user has no such folder yet.
        private = f"/tmp/qvusb-{NOBODY}"
        if os.geteuid() != 0 or os.path.lexists(private):
            print("SKIP the unsafe private folder: needs root and no " + private, flush=True)
            return
        os.mkdir(private, 0o700)  # root's, not nobody's
        try:
            nobody_env = no_display_env(HOME="/")
            nobody_env.pop("XDG_RUNTIME_DIR", None)
            nobody_env.pop("XDG_CONFIG_HOME", None)
            out = run_tower([], nobody_env, user=NOBODY)
            message = (say + f"the private folder {private} is not safe to use "
                       "(a symlink, someone else's, or open to others)\n")
            c.check(out.returncode == 1 and out.stderr == message,
                    f"unsafe folder: exit {out.returncode}, stderr {out.stderr!r}")
        finally:
            os.rmdir(private)
    finally:
        shutil.rmtree(root, ignore_errors=True)


sys.exit(Checker().run([
    test_silent_connections_do_not_shut_out_a_client,
    test_a_client_gone_while_the_tower_was_stopped,
    test_start_up_messages,
]))
