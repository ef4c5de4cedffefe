"""qvusb-virtual-tower's command line and its start without a display or
without sound: what it prints, how it exits, and that it still serves."""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

TOWER = sys.argv[1]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message, flush=True)


def no_display_env(**extra):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    env.update(extra)
    return env


def run(*args, **extra):
    return subprocess.run([TOWER, *args], env=no_display_env(**extra), capture_output=True,
                          text=True, timeout=60)


def test_options_work_without_a_display():
    out = run("--help")
    check(out.returncode == 0 and "--audio-out" in out.stdout and "--mute" in out.stdout,
          f"--help: {out.returncode} {out.stdout!r} {out.stderr!r}")
    out = run("--version")
    check(out.returncode == 0 and out.stdout == "qvusb-virtual-tower 1.0.0\n",
          f"--version: {out.returncode} {out.stdout!r}")
    # Qt's own options are passed over, not taken for mistakes.
    out = run("-style", "fusion", "--platform=offscreen", "-reverse", "--version")
    check(out.returncode == 0 and out.stdout == "qvusb-virtual-tower 1.0.0\n",
          f"Qt options and --version: {out.returncode} {out.stderr!r}")
    for bad in (["--bogus"], ["stray"], ["--socket"], ["--audio-out="]):
        out = run(*bad)
        lines = out.stderr.splitlines()
        check(out.returncode == 2 and len(lines) == 1 and lines[0].startswith(
            "qvusb-virtual-tower: ") and out.stdout == "",
              f"{bad}: exit {out.returncode}, stderr {out.stderr!r}")


def test_no_display_is_a_plain_error():
    out = run()
    check(out.returncode == 1 and out.stderr ==
          "qvusb-virtual-tower: cannot open a display (set DISPLAY or WAYLAND_DISPLAY)\n",
          f"no display: exit {out.returncode}, stderr {out.stderr!r}")
    out = run("--log", "--mute")
    check(out.returncode == 1, f"no display with options: exit {out.returncode}")


def request(sock, opcode, args=(0, 0, 0, 0)):
    sock.sendall(bytes([ord("Q"), ord("V"), 1, opcode, *args]))
    reply = b""
    while len(reply) < 8:
        chunk = sock.recv(8 - len(reply))
        if not chunk:
            break
        reply += chunk
    return reply


def test_without_sound_it_says_so_once_and_serves_on():
    root = tempfile.mkdtemp(prefix="qv-tower-cli-")
    runtime = os.path.join(root, "run")
    os.makedirs(runtime, mode=0o700)
    env = no_display_env(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(root, "config"),
                         PULSE_SERVER="unix:" + os.path.join(root, "no-such-server"))
    # Qt's -platform makes a display unnecessary.
    tower = subprocess.Popen([TOWER, "-platform", "offscreen", "--log"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        check(tower.stdout.readline().startswith("listening "), "the tower did not listen")
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
            sock.settimeout(5)
            sock.connect(os.path.join(runtime, "qvusb-virtual-tower.sock"))
            started = time.monotonic()
            check(request(sock, 1)[4:5] == b"\x00", "hello was not answered with Ok")
            for _ in range(3):
                check(request(sock, 4, (1, 0, 21, 21))[4:5] == b"\x00", "buzzer refused")
                check(request(sock, 4, (0, 0, 21, 21))[4:5] == b"\x00", "stop refused")
            elapsed = time.monotonic() - started
            print(f"7 round trips without sound took {elapsed * 1000:.1f} ms", flush=True)
            time.sleep(1.5)
        tower.send_signal(signal.SIGTERM)
        _, err = tower.communicate(timeout=15)
        said = [line for line in err.splitlines() if "not heard" in line]
        check(len(said) == 1 and "no audio output device" in said[0],
              f"stderr should say once that there is no sound: {err!r}")
        check(tower.returncode == 0, f"exit status {tower.returncode}")
    finally:
        if tower.poll() is None:
            tower.kill()
            tower.wait()


for test in (test_options_work_without_a_display, test_no_display_is_a_plain_error,
             test_without_sound_it_says_so_once_and_serves_on):
    before = len(failures)
    test()
    print("PASS" if len(failures) == before else "FAIL", test.__name__, flush=True)
print(f"{len(failures)} failures", flush=True)
sys.exit(1 if failures else 0)
