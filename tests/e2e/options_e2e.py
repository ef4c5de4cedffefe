"""qvusb-demo's command line and start-up errors, with no display at all."""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import check, run, wait_for  # noqa: E402

DEMO, RECORDING_LIB_DIR = sys.argv[1], sys.argv[2]
NO_DISPLAY = "qvusb-demo: cannot open a display (set DISPLAY or WAYLAND_DISPLAY)\n"


def bare_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
    env.update(extra)
    return env


def demo(*args, **extra):
    return subprocess.run([DEMO, *args], env=bare_env(**extra), capture_output=True, text=True,
                          timeout=60)


def test_help_version_and_unknown_options_need_no_display():
    for args in (["--help"], ["-h"], ["-platform", "xcb", "--help"]):
        out = demo(*args)
        check(out.returncode == 0, f"{args}: status {out.returncode}")
        check(out.stdout.startswith("Usage: qvusb-demo"), f"{args}: help text {out.stdout!r}")
        check("--version" in out.stdout and out.stderr == "", f"{args}: {out.stderr!r}")
    out = demo("--version")
    check((out.returncode, out.stdout, out.stderr) == (0, "qvusb-demo 1.0.0\n", ""),
          f"--version: {out}")
    for args in (["--bogus"], ["-x"], ["file.bin"], ["-platform"]):
        out = demo(*args)
        check(out.returncode == 2, f"{args}: status {out.returncode}")
        check(out.stdout == "", f"{args}: stdout {out.stdout!r}")
        lines = out.stderr.splitlines()
        check(len(lines) == 1 and lines[0].startswith("qvusb-demo: "), f"{args}: {out.stderr!r}")


def test_no_display_is_an_error_not_an_abort():
    # Nothing names a display; X11 asked for by name; a display that is not there.
    for args, extra in (([], {}), ([], {"QT_QPA_PLATFORM": "xcb"}), (["-platform", "xcb"], {}),
                        ([], {"DISPLAY": ":4711"})):
        out = demo(*args, **extra)
        check(out.returncode == 1, f"{args} {extra}: status {out.returncode}, {out.stderr!r}")
        check(out.stderr.endswith(NO_DISPLAY), f"{args} {extra}: {out.stderr!r}")
        if not extra.get("DISPLAY"):
            # Found before Qt is asked, so Qt has nothing to add.
            check(out.stderr == NO_DISPLAY, f"{args} {extra}: {out.stderr!r}")


def test_qts_own_options_still_work():
    with tempfile.TemporaryDirectory() as root:
        runtime = os.path.join(root, "runtime")
        os.mkdir(runtime, 0o700)
        log = os.path.join(root, "calls.log")
        env = bare_env(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(root, "config"),
                       LD_LIBRARY_PATH=RECORDING_LIB_DIR, QV_RECORD_LOG=log)
        proc = subprocess.Popen([DEMO, "-platform", "offscreen", "-style", "Fusion", "-reverse"],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            wait_for(lambda: os.path.exists(log) and "SLT_Open" in open(log).read(), 20,
                     "the demo opening the device")
            time.sleep(0.3)
            check(proc.poll() is None, "the demo runs")
            proc.send_signal(signal.SIGTERM)
            status = proc.wait(timeout=15)
            check(status == 0, f"status {status}: {proc.stderr.read()!r}")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


run([test_help_version_and_unknown_options_need_no_display,
     test_no_display_is_an_error_not_an_abort, test_qts_own_options_still_work])
