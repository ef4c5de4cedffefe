"""The real qvusb-demo where the world is hostile: a file size limit, leftovers
of killed saves, a linked settings file, a shared runtime folder, a storm of
signals while it closes."""

import fcntl
import os
import resource
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import MAIN_TITLE, Session, check, run, wait_for  # noqa: E402

DEMO, RECORDING_LIB_DIR = sys.argv[1], sys.argv[2]
DEFAULT_SETTINGS = bytes([0, 1, 2, 5, 5, 0x3B, 0x3B, 1] + [0] * 8)
SAVED = bytes([3, 1, 5, 5, 5, 21, 22, 2] + [0] * 8)


def session(**kwargs):
    return Session(DEMO, RECORDING_LIB_DIR, **kwargs)


def start_demo(s, preexec_fn=None, env=None):
    proc = subprocess.Popen([DEMO], env=env or s.env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, preexec_fn=preexec_fn)
    s.procs.append(proc)
    return proc


def wait_exit(proc, timeout=20):
    return harness.wait_exit(proc, timeout)


def folder_entries(s):
    return sorted(os.listdir(os.path.dirname(s.settings_file())))


def test_file_size_limit_fails_the_save_the_normal_way():
    s = session()
    try:
        s.write_settings(SAVED)

        def no_file_may_grow():
            resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
        # The save is the only write this test is about; the call log stays off.
        env = dict(s.env)
        env.pop("QV_RECORD_LOG")
        demo = start_demo(s, preexec_fn=no_file_may_grow, env=env)
        window = s.find_window(MAIN_TITLE)
        s.key(window, "alt+F4")
        try:
            box = s.find_window("Error")
        except Exception:
            raise AssertionError(f"no error box; exit status {demo.poll()}")
        check(len(s.windows("^Error$")) == 1, "one error box")
        s.key(box, "Return")
        status = wait_exit(demo)
        check(status == 0, f"exit status {status}")
        with open(s.settings_file(), "rb") as f:
            check(f.read() == SAVED, "the old settings are intact")
        check(folder_entries(s) == ["initdata.bin"], f"left behind: {folder_entries(s)}")
    finally:
        s.close()


def test_leftovers_of_killed_saves_go_at_the_next_start():
    s = session()
    try:
        s.write_settings(SAVED)
        folder = os.path.dirname(s.settings_file())
        outside = os.path.join(s.root, "not-ours")
        with open(outside, "wb") as f:
            f.write(b"keep")
        for name in ("initdata.bin.0badf00d", "initdata.bin.7fffffff"):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(SAVED[:5])
        os.symlink(outside, os.path.join(folder, "initdata.bin.12345678"))
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("mine")

        demo = start_demo(s)
        s.find_window(MAIN_TITLE)
        check(folder_entries(s) == ["initdata.bin", "initdata.bin.12345678", "notes.txt"],
              f"after the start: {folder_entries(s)}")
        with open(outside, "rb") as f:
            check(f.read() == b"keep", "a link's target is never touched")
        demo.send_signal(signal.SIGTERM)
        check(wait_exit(demo) == 0, "exit status")
        with open(s.settings_file(), "rb") as f:
            check(f.read() == SAVED, "the settings as they were")
    finally:
        s.close()


def test_a_linked_settings_file_stays_a_link():
    s = session()
    try:
        repo = os.path.join(s.root, "dotfiles")
        os.makedirs(repo)
        target = os.path.join(repo, "qvusb-initdata")
        # A later color above 4 and reserved bytes: the save writes them anew.
        with open(target, "wb") as f:
            f.write(bytes([3, 9, 4, 5, 0, 59, 59, 1] + [7] * 8))
        os.makedirs(os.path.dirname(s.settings_file()))
        os.symlink(target, s.settings_file())

        demo = start_demo(s)
        s.find_window(MAIN_TITLE)
        demo.send_signal(signal.SIGTERM)
        check(wait_exit(demo) == 0, "exit status")
        check(os.path.islink(s.settings_file()), "the settings file is still a link")
        check(os.readlink(s.settings_file()) == target, "to the same place")
        with open(target, "rb") as f:
            saved = f.read()
        check(saved == bytes([3, 5, 4, 5, 0, 59, 59, 1] + [0] * 8), f"target holds {saved}")
        check(os.listdir(repo) == ["qvusb-initdata"], f"left in the repository: {os.listdir(repo)}")
    finally:
        s.close()


def test_a_shared_runtime_folder_is_not_used():
    s = session()
    try:
        shared = os.path.join(s.root, "shared")
        os.makedirs(shared)
        os.chmod(shared, 0o1777)
        # Someone holds the lock in the shared folder.
        squatter = open(os.path.join(shared, "MX4-USB_DEMO.lock"), "w")
        fcntl.flock(squatter, fcntl.LOCK_EX | fcntl.LOCK_NB)
        env = dict(s.env, XDG_RUNTIME_DIR=shared)
        demo = start_demo(s, env=env)
        try:
            s.find_window(MAIN_TITLE)
        except Exception:
            raise AssertionError("the program did not start beside the squatter; "
                                 f"exit status {demo.poll()}")
        demo.send_signal(signal.SIGTERM)
        check(wait_exit(demo) == 0, "exit status")
        said = [line for line in demo.stderr.read().decode().splitlines()
                if "XDG_RUNTIME_DIR" in line]
        check(len(said) == 1, f"said once why: {said}")
        check(shared in said[0] and "/tmp/qvusb-" in said[0], said[0])
        squatter.close()
    finally:
        s.close()


def test_a_signal_storm_while_closing_still_ends_well():
    s = session()
    try:
        demo = start_demo(s)
        s.find_window(MAIN_TITLE)
        wait_for(lambda: len(s.calls()) >= 2, 10, "start-up calls")
        storming = threading.Event()
        storming.set()

        def storm():
            # The process is not reaped while this runs, so its id cannot
            # pass to another one.
            while storming.is_set():
                os.kill(demo.pid, signal.SIGTERM)
                time.sleep(0.0005)
        thread = threading.Thread(target=storm)
        thread.start()
        try:
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                ended = os.waitid(os.P_PID, demo.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
                if ended is not None and ended.si_pid == demo.pid:
                    break
                time.sleep(0.01)
        finally:
            storming.clear()
            thread.join()
        status = wait_exit(demo)
        check(status == 0, f"exit status {status}")
        with open(s.settings_file(), "rb") as f:
            check(f.read() == DEFAULT_SETTINGS, "the settings are saved")
        check(s.calls()[-2:] == ["SLT_Reset()", "SLT_Close()"], "closed in order")
    finally:
        s.close()


def test_first_run_without_a_configuration_home_saves_once_and_quietly():
    s = session()
    try:
        # Neither the configuration home nor the folder above it exists yet.
        home = os.path.join(s.root, "fresh", "config")
        env = dict(s.env, XDG_CONFIG_HOME=home)
        demo = start_demo(s, env=env)
        s.find_window(MAIN_TITLE)
        time.sleep(0.5)
        demo.send_signal(signal.SIGTERM)
        status = wait_exit(demo)
        check(status == 0, f"exit status {status}")
        check(not s.windows("^Error$"), "no error box")
        folder = os.path.join(home, "KORVANE", "QVUSB_DEMO")
        check(os.listdir(folder) == ["initdata.bin"], f"in the folder: {os.listdir(folder)}")
        with open(os.path.join(folder, "initdata.bin"), "rb") as f:
            check(f.read() == DEFAULT_SETTINGS, "the defaults are saved")
    finally:
        s.close()


run([test_file_size_limit_fails_the_save_the_normal_way,
     test_leftovers_of_killed_saves_go_at_the_next_start,
     test_a_linked_settings_file_stays_a_link,
     test_a_shared_runtime_folder_is_not_used,
     test_a_signal_storm_while_closing_still_ends_well,
     test_first_run_without_a_configuration_home_saves_once_and_quietly])
