"""qvusb-virtual-tower --print-socket: the socket's path by the rule that the
tower and the device library follow, without a display; status 1 and the
reason when there is no safe folder for it.

    print_socket_test.py <qvusb-virtual-tower>
"""

import os
import shutil
import subprocess
import sys
import tempfile

TOWER = sys.argv[1]
SOCKET = "qvusb-virtual-tower.sock"


def ask(runtime, *args, cwd=None, stdout=subprocess.PIPE):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["XDG_RUNTIME_DIR"] = runtime
    return subprocess.run([TOWER, "--print-socket", *args], env=env, cwd=cwd, stdout=stdout,
                          stderr=subprocess.PIPE, text=True, timeout=60)


def main():
    root = tempfile.mkdtemp(prefix="qv-print-socket-")
    try:
        private = os.path.join(root, "private")
        os.mkdir(private, 0o700)
        shared = os.path.join(root, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o755)
        deep = os.path.join(root, "d" * 120)
        os.mkdir(deep, 0o700)
        fallback = f"/tmp/qvusb-{os.getuid()}/{SOCKET}"
        # runtime folder, extra arguments: status, stdout, words on stderr
        cases = [
            (private, [], 0, os.path.join(private, SOCKET) + "\n", ""),
            (shared, [], 0, fallback + "\n", shared + " is not a private folder"),
            (deep, [], 1, "", "a socket's path holds at most"),
            (private, ["--socket", "given.sock"], 0, os.path.join(root, "given.sock") + "\n", ""),
        ]
        failures = 0
        for runtime, args, status, out, err in cases:
            r = ask(runtime, *args, cwd=root)
            if r.returncode != status or r.stdout != out or err not in r.stderr or \
                    (not err and r.stderr):
                failures += 1
                print(f"FAIL {os.path.basename(runtime)[:10]} {args}: {r}", flush=True)
        with open(os.devnull) as closed:  # read-only: every write fails
            r = ask(private, stdout=closed)
        if r.returncode != 1 or "cannot write" not in r.stderr:
            failures += 1
            print(f"FAIL an unwritable stdout: {r}", flush=True)
        print(f"{len(cases) + 1 - failures} passed, {failures} failed", flush=True)
        sys.exit(1 if failures else 0)
    finally:
        shutil.rmtree(root, ignore_errors=True)


main()
