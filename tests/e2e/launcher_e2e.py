"""The launcher and the library's binding, on Qt's offscreen platform (no
display to share, so the cases run side by side): the demo ends up talking to
a tower after a crashed one, with two launches close together and with a
refused runtime folder; --help and mistakes start nothing; and a device library
in the current folder is never bound, whatever LD_LIBRARY_PATH says.

    launcher_e2e.py <bin folder of the build> <folder of the recording library>
"""

import concurrent.futures
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Failure, Skip, check, run, wait_for  # noqa: E402

BIN = os.path.realpath(sys.argv[1])
RECORDING_LIB = os.path.join(os.path.realpath(sys.argv[2]), "libUSB_ZEM_Tower.so")
LAUNCHER = os.path.join(BIN, "qvusb-demo-launch")
TOWER = os.path.join(BIN, "qvusb-virtual-tower")
DEMO = os.path.join(BIN, "qvusb-demo")
CTL = os.path.join(BIN, "qvusb-ctl")
SOCKET_NAME = "qvusb-virtual-tower.sock"
LIB_NAME = "libUSB_ZEM_Tower.so"
WORKERS = 3


class Case:
    """A private runtime and configuration folder and the environment to use them."""

    def __init__(self, runtime_mode=0o700, parent=None):
        self.root = tempfile.mkdtemp(prefix="qv-launch-", dir=parent)
        self.runtime = os.path.join(self.root, "runtime")
        os.mkdir(self.runtime)
        os.chmod(self.runtime, runtime_mode)
        self.record = os.path.join(self.root, "calls.log")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LD_LIBRARY_PATH")}
        self.env.update(QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                        QV_RECORD_LOG=self.record)
        self.procs = []

    def start(self, argv, cwd=None, **extra):
        proc = subprocess.Popen(argv, env=dict(self.env, **extra), cwd=cwd,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.procs.append(proc)
        return proc

    def close(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        for pid in processes(self.runtime):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.root, ignore_errors=True)


def processes(runtime, name=None):
    """Processes with this runtime folder in their environment, by program name."""
    found = []
    mark = ("XDG_RUNTIME_DIR=" + runtime).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if mark not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        if name is None or comm == name[:15]:
            found.append(int(entry))
    return found


def children(pid, name):
    out = subprocess.run(["pgrep", "-P", str(pid), "-x", name[:15]], capture_output=True,
                         text=True).stdout
    return [int(p) for p in out.split()]


def connected_sockets():
    """Connected Unix stream sockets: (pid, local path, own inode, peer inode)."""
    out = subprocess.run(["ss", "-xpnH", "state", "connected"], capture_output=True,
                         text=True, check=True).stdout
    sockets = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 8 or fields[0] != "u_str":
            continue
        local, inode, peer = fields[4], fields[5], fields[7]
        for part in line.split("pid=")[1:]:
            sockets.append((int(part.split(",")[0]), local, inode, peer))
    return sockets


def demo_talks_to_a_tower(runtime, socket_path):
    """True when a demo of this runtime folder holds a connection that a live
    tower accepted on `socket_path`."""
    demos = set(processes(runtime, "qvusb-demo"))
    sockets = connected_sockets()
    tower_ends = {peer for _, local, _, peer in sockets if local == socket_path}
    return any(pid in demos and inode in tower_ends for pid, _, inode, _ in sockets)


def finish(case, launchers):
    """Ends the launchers as a desktop would (SIGTERM) and checks that they
    exit 0 and leave no tower behind."""
    for launcher in launchers:
        if launcher.poll() is None:
            launcher.send_signal(signal.SIGTERM)
    for launcher in launchers:
        _, err = launcher.communicate(timeout=30)
        check(launcher.returncode == 0, f"launcher exit {launcher.returncode}: {err[-2000:]}")
    wait_for(lambda: not processes(case.runtime, "qvusb-virtual-tower"), 15,
             "the tower to end with the demo")


def launch_and_talk(case, socket_path, cwd=None, **extra):
    launcher = case.start([LAUNCHER], cwd=cwd, **extra)
    try:
        wait_for(lambda: demo_talks_to_a_tower(case.runtime, socket_path)
                 or launcher.poll() is not None, 60, "the demo talking to a tower")
    except Failure:
        pass
    talking = talks_again(case, socket_path)
    finish(case, [launcher])
    return talking


def talks_again(case, socket_path):
    """The demo opens the device twice as it starts, on a new connection each
    time, so one look may fall between the two: this one looks for a while."""
    try:
        return wait_for(lambda: demo_talks_to_a_tower(case.runtime, socket_path), 5,
                        "the demo talking to a tower")
    except Failure:
        return False


def in_parallel(what, cases):
    """Runs `what` on each case, a few at a time; the failures, described."""
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        results = list(pool.map(lambda c: (c, what(c)), cases))
    return [f"{c}: {r}" for c, r in results if r is not True]


def test_help_and_mistakes_start_nothing():
    for args, status, stream, words in ((["--help"], 0, "out", "Usage: qvusb-demo-launch"),
                                        (["-h"], 0, "out", "Usage: qvusb-demo-launch"),
                                        (["--bogus"], 2, "err", "unknown option '--bogus'"),
                                        (["stray"], 2, "err", "unexpected argument 'stray'")):
        case = Case()
        try:
            launcher = case.start([LAUNCHER, *args])
            out, err = launcher.communicate(timeout=30)
            text = out if stream == "out" else err
            check(launcher.returncode == status, f"{args}: exit {launcher.returncode}, {err}")
            check(words in text and "Usage: qvusb-demo-launch" in out + err, f"{args}: {text}")
            # A tower that ran keeps its window's place in its configuration.
            check(not os.path.exists(os.path.join(case.runtime, SOCKET_NAME))
                  and not os.path.exists(os.path.join(case.root, "config")),
                  f"{args} started a tower")
        finally:
            case.close()


def test_the_launcher_replaces_a_crashed_towers_socket():
    def crashed(_):
        case = Case()
        try:
            tower = case.start([TOWER, "--log"])
            wait_for(lambda: tower.stdout.readline().startswith("listening "), 30,
                     "the first tower")
            tower.kill()
            tower.wait()
            socket_path = os.path.join(case.runtime, SOCKET_NAME)
            check(os.path.exists(socket_path), "the crashed tower left no socket")
            return launch_and_talk(case, socket_path) or "the demo found no tower"
        finally:
            case.close()
    failures = in_parallel(crashed, range(2))
    check(not failures, "; ".join(failures))


def test_two_launches_close_together_leave_the_demo_a_tower():
    def pair(run_case):
        delay, index = run_case
        case = Case()
        try:
            first = case.start([LAUNCHER])
            time.sleep(delay)
            second = case.start([LAUNCHER])
            launchers = [first, second]
            socket_path = os.path.join(case.runtime, SOCKET_NAME)

            def settled():
                """One demo runs; the other launcher has ended, or waits."""
                running = [l for l in launchers if children(l.pid, "qvusb-demo")]
                others = [l for l in launchers if l not in running]
                return (len(running) == 1 and
                        all(l.poll() is not None or children(l.pid, "flock") for l in others))
            try:
                wait_for(lambda: settled() and demo_talks_to_a_tower(case.runtime, socket_path),
                         60, "one demo talking to a tower")
            except Failure as failure:
                return f"{delay * 1000:.0f} ms, run {index}: {failure}"
            finish(case, launchers)
            return True
        finally:
            case.close()
    runs = [(delay, index) for delay in (0, 0.02) for index in range(10)]
    failures = in_parallel(pair, runs)
    check(not failures, "; ".join(failures))


def test_a_refused_runtime_folder_is_refused_by_the_launcher_too():
    # The programs fall back to /tmp/qvusb-<uid>: a private /tmp keeps this
    # run apart from anything else of this user's.
    probe = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        raise Skip("cannot make a private /tmp (unshare --user --mount: "
                   + probe.stderr.strip() + ")")
    # The case's own folders must stay in sight under the private /tmp.
    case = Case(runtime_mode=0o755, parent="/var/tmp")
    try:
        # A socket left in the refused folder (from before it was opened up)
        # is none of the launcher's business.
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as left:
            left.bind(os.path.join(case.runtime, SOCKET_NAME))
        # The programs may lie in /tmp themselves (a clone made there): their
        # top folder is bound back from the old /tmp, held open on fd 9.
        top = LAUNCHER[len("/tmp/"):].split("/")[0] if LAUNCHER.startswith("/tmp/") else ""
        launcher = case.start(["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                               'exec 9</tmp && mount -t tmpfs tmpfs /tmp && '
                               '{ [ -z "$1" ] || { mkdir "/tmp/$1" && '
                               'mount --no-canonicalize --rbind "/proc/self/fd/9/$1" "/tmp/$1"; }; } && '
                               'exec 9<&- && exec "$0"', LAUNCHER, top])
        socket_path = "/tmp/qvusb-0/" + SOCKET_NAME
        wait_for(lambda: demo_talks_to_a_tower(case.runtime, socket_path)
                 or launcher.poll() is not None, 60, "the demo talking to a tower")
        check(talks_again(case, socket_path), "the demo found no tower")
        finish(case, [launcher])
    finally:
        case.close()


def library_folders(root):
    """The recording library in the current folder and in relative folders."""
    for folder in ("", "rel", "a", "b"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        shutil.copy(RECORDING_LIB, os.path.join(root, folder, LIB_NAME))


LD_LIBRARY_PATHS = [":/nonexistent", "/nonexistent:", "a::b", ".", "rel", "rel;/nonexistent"]


def test_a_library_in_the_current_folder_is_never_bound():
    def bind(llp):
        case = Case()
        try:
            cwd = os.path.join(case.root, "cwd")
            library_folders(cwd)
            ctl = case.start([CTL, "status"], cwd=cwd, LD_LIBRARY_PATH=llp)
            _, ctl_err = ctl.communicate(timeout=30)
            if os.path.exists(case.record):
                return "qvusb-ctl called the library in the current folder"
            if "skipping" not in ctl_err or "no virtual tower" not in ctl_err:
                return "qvusb-ctl did not say what it skipped and bound: " + ctl_err
            demo = case.start([DEMO], cwd=cwd, LD_LIBRARY_PATH=llp)
            err = []
            reader = threading.Thread(target=lambda: err.extend(demo.stderr), daemon=True)
            reader.start()
            # The bundled library says at once that no tower listens; the
            # recording one writes its calls.
            try:
                wait_for(lambda: os.path.exists(case.record)
                         or any("no virtual tower" in line for line in err), 60,
                         "the demo to open its device")
            except Failure as failure:
                return f"{failure}: {''.join(err)}"
            demo.kill()
            demo.wait()
            reader.join()
            if os.path.exists(case.record) or not any("skipping" in l for l in err):
                return "the demo called the library in the current folder: " + "".join(err)
            if not launch_and_talk(case, os.path.join(case.runtime, SOCKET_NAME), cwd=cwd,
                                   LD_LIBRARY_PATH=llp):
                return "the launcher chose the library in the current folder"
            if os.path.exists(case.record):
                return "the launcher's demo called the library in the current folder"
            return True
        finally:
            case.close()
    failures = in_parallel(bind, LD_LIBRARY_PATHS)
    check(not failures, "; ".join(failures))


def test_an_absolute_folder_still_brings_a_makers_library():
    case = Case()
    try:
        ctl = case.start([CTL, "status"], LD_LIBRARY_PATH="rel:" + os.path.dirname(RECORDING_LIB))
        ctl.communicate(timeout=30)
        check(os.path.exists(case.record), "the maker's library was not bound")
    finally:
        case.close()


run([test_help_and_mistakes_start_nothing,
     test_the_launcher_replaces_a_crashed_towers_socket,
     test_a_refused_runtime_folder_is_refused_by_the_launcher_too,
     test_a_library_in_the_current_folder_is_never_bound,
     test_an_absolute_folder_still_brings_a_makers_library,
     test_two_launches_close_together_leave_the_demo_a_tower])
