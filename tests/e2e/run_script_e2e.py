"""scripts/run.sh on what the build made, without installing or building:
it picks a free display of its own when none is set, uses the one that is set
otherwise, and on Ctrl+C or kill stops the programs before their display."""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import MAIN_TITLE, check, run, wait_for  # noqa: E402

SOURCE, BUILD = sys.argv[1], sys.argv[2]
RUN_SH = os.path.join(SOURCE, "scripts", "run.sh")
X_TROUBLE = ("X11 connection", "XIO", "fatal IO error", "could not connect to display")


def own_display():
    """An Xvfb of the test's own, on the first free display number."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=[write_fd],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd, "rb") as f:
        number = f.readline().strip().decode()
    check(number, "Xvfb did not start")
    return xvfb, ":" + number


def windows_on(display, title):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
                         env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                         timeout=20)
    return out.stdout.split()


def processes_marked(marker):
    """Pids of the processes that carry `marker` in their environment."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if marker.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


class RunScript:
    def __init__(self, root, **env):
        self.marker = "QV_RUN_TEST=" + uuid.uuid4().hex
        runtime = os.path.join(root, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        environment.update(QV_BUILD_DIR=BUILD, XDG_RUNTIME_DIR=runtime,
                           XDG_CONFIG_HOME=os.path.join(root, "config"),
                           # A sanitized build hides the RUNPATH from dlopen.
                           LD_LIBRARY_PATH=os.path.join(BUILD, "lib", "qvusb-demo"), **env)
        key, value = self.marker.split("=")
        environment[key] = value
        # In a session of its own, as in a terminal, so that "Ctrl+C" reaches
        # the whole group the shell would signal.
        self.proc = subprocess.Popen(["bash", RUN_SH, "--no-build"], env=environment,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                     start_new_session=True)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def said(self):
        return "\n".join(self.lines)

    def finish(self, timeout=30):
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            raise AssertionError("run.sh did not end; it said:\n" + self.said())
        time.sleep(0.3)  # the reader catches the last lines
        return status

    def kill_leftovers(self):
        for pid in processes_marked(self.marker):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass


def test_a_taken_display_and_ctrl_c():
    taken, taken_display = own_display()
    with tempfile.TemporaryDirectory() as root:
        script = RunScript(root)
        try:
            line = wait_for(lambda: next((l for l in script.lines if "virtual display" in l), None),
                            30, "run.sh to start its display")
            display = line.split("virtual display ")[1].split()[0]
            check(display != taken_display, f"run.sh took the taken display {display}")
            wait_for(lambda: windows_on(display, MAIN_TITLE), 30,
                     "the demo on run.sh's display; it said:\n" + script.said())
            check(f"DISPLAY={display} import -window root" in script.said(),
                  "how to look at the display")
            check(not windows_on(taken_display, MAIN_TITLE), "nothing on the taken display")
            os.killpg(script.proc.pid, signal.SIGINT)  # what Ctrl+C in a terminal does
            status = script.finish()
            said = script.said()
            check(status == 130, f"status {status}; it said:\n{said}")
            check(not any(t in said for t in X_TROUBLE), "an X error at the end:\n" + said)
            check(not processes_marked(script.marker), "programs left running")
            number = display.lstrip(":")
            check(not os.path.exists(f"/tmp/.X11-unix/X{number}"), "its display is left")
            check(taken.poll() is None, "the other display carries on")
        finally:
            script.kill_leftovers()
            taken.terminate()
            taken.wait()


def test_a_set_display_is_used_and_kill_stops_everything():
    xvfb, display = own_display()
    with tempfile.TemporaryDirectory() as root:
        script = RunScript(root, DISPLAY=display)
        try:
            wait_for(lambda: windows_on(display, MAIN_TITLE), 30,
                     "the demo on the set display; run.sh said:\n" + script.said())
            check("virtual display" not in script.said(), "no display of its own: " + script.said())
            script.proc.send_signal(signal.SIGTERM)  # to the script alone
            status = script.finish()
            check(status == 143, f"status {status}; it said:\n{script.said()}")
            check(not processes_marked(script.marker), "programs left running")
            check(not windows_on(display, MAIN_TITLE), "the demo's window is left")
            check(not any(t in script.said() for t in X_TROUBLE), "an X error:\n" + script.said())
        finally:
            script.kill_leftovers()
            xvfb.terminate()
            xvfb.wait()


run([test_a_taken_display_and_ctrl_c, test_a_set_display_is_used_and_kill_stops_everything])
