#!/usr/bin/env python3
"""qvusb-serve's MQTT bridge, as a fleet sees it.

Usage: bench/mqtt_bench.py [build dir, default build/release] [commands, default 1000]
                           [daemons, default 50]

Starts mosquitto on a free loopback port (its own configuration, no
persistence) and prints:
  - the latency of one command from its publish to the virtual tower's log
    line, over COMMANDS commands sent one after another on one MQTT connection
    (median, p99; goal: p99 under 10 ms on loopback), beside the same command
    through PUT /api/v1/lights/red of the same daemon, timed the same way;
  - DAEMONS daemons on one broker (each bound to the recording device library
    when the build has it, else to the bundled one without a tower: the
    restart touches no device), the broker stopped and started again, and the
    time from its start until every daemon is online again (goal: within the
    bridge's longest wait between tries, 30 s, plus 2 s).
"""

import http.client
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build",
                                                                           "release"))
COMMANDS = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
DAEMONS = int(sys.argv[3]) if len(sys.argv) > 3 else 50
SERVE = os.path.join(BUILD, "bin", "qvusb-serve")
TOWER = os.path.join(BUILD, "bin", "qvusb-virtual-tower")
LIB_DIR = os.path.join(BUILD, "lib", "qvusb-demo")
RECORDING_DIR = os.path.join(BUILD, "tests", "recording")
RETRY_CAP = 30.0


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p * (len(values) - 1))))]


def show(name, ms):
    print(f"  {name:<36} median {statistics.median(ms):7.3f} ms   p99 "
          f"{percentile(ms, 0.99):7.3f} ms   max {max(ms):7.3f} ms")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Broker:
    def __init__(self, scratch):
        self.port = free_port()
        self.conf = os.path.join(scratch, "mosquitto.conf")
        with open(self.conf, "w") as f:
            f.write(f"listener {self.port} 127.0.0.1\nallow_anonymous true\n"
                    f"persistence false\nmax_connections {DAEMONS + 20}\nset_tcp_nodelay true\n")
            if os.geteuid() == 0:
                f.write("user root\n")
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen(["mosquitto", "-c", self.conf], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.02)
        sys.exit("mosquitto did not start")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)


def start(argv, env, ready, stdout_lines=None):
    """A program whose stderr (or stdout) says `ready`; its lines are kept."""
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    lines, seen = stdout_lines if stdout_lines is not None else [], threading.Event()

    def drain(stream):
        for line in stream:
            lines.append((time.perf_counter(), line.strip()))
            if ready in line:
                seen.set()
    for stream in (proc.stdout, proc.stderr):
        threading.Thread(target=drain, args=(stream,), daemon=True).start()
    if not seen.wait(60):
        proc.kill()
        sys.exit(f"{argv[0]} did not start: {lines}")
    return proc, lines


def environment(scratch, name, library_dir):
    env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(scratch, name, "run"),
               XDG_CONFIG_HOME=os.path.join(scratch, name, "cfg"), QT_QPA_PLATFORM="offscreen",
               QV_RECORD_LOG=os.path.join(scratch, name, "calls.log"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    os.makedirs(env["XDG_CONFIG_HOME"])
    env.pop("LD_LIBRARY_PATH", None)
    if library_dir != LIB_DIR or os.environ.get("QV_SANITIZED"):
        env["LD_LIBRARY_PATH"] = library_dir  # ASan hides the RUNPATH from dlopen
    return env


def latency(scratch, broker, procs):
    env = environment(scratch, "latency", LIB_DIR)
    tower_lines = []
    tower, _ = start([TOWER, "--log"], env, "listening ", tower_lines)
    procs.append(tower)
    serve, lines = start([SERVE, "--port", "0", "--rate-limit", "100000", "--mqtt",
                          f"mqtt://127.0.0.1:{broker.port}", "--mqtt-id", "bench"], env,
                         "listening on")
    procs.append(serve)
    port = int(next(l for _, l in lines if "listening on http://127.0.0.1:" in l).rsplit(":", 1)[1])
    with open(os.path.join(env["XDG_CONFIG_HOME"], "qvusb-serve", "token")) as f:
        token = f.read().strip()

    def until_logged(before, code):
        want = f"light unit=10 code={code}"
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            for at, line in tower_lines[before:]:
                if line == want:
                    return at
            time.sleep(0.0002)
        sys.exit(f"the tower never said {want}")

    # One publisher connection for all commands: mosquitto_pub -l sends each
    # line it reads as a message at once.
    publisher = subprocess.Popen(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(broker.port),
                                  "-t", "qvusb/bench/light/red/set", "-l", "-q", "0"],
                                 stdin=subprocess.PIPE, text=True)
    procs.append(publisher)
    time.sleep(0.5)
    patterns = [("pt1", 2), ("pt2", 3)]  # alternate, so that each one is a change
    mqtt_ms = []
    for i in range(COMMANDS + 20):
        word, code = patterns[i % 2]
        before = len(tower_lines)
        t0 = time.perf_counter()
        publisher.stdin.write(f'{{"state":"ON","effect":"{word}"}}\n')
        publisher.stdin.flush()
        if i >= 20:
            mqtt_ms.append((until_logged(before, code) - t0) * 1e3)
        else:
            until_logged(before, code)
    publisher.stdin.close()
    publisher.wait(timeout=10)

    headers = {"Authorization": "Bearer " + token, "Content-Type": "application/json"}
    conn = http.client.HTTPConnection("127.0.0.1", port)
    http_ms = []
    for i in range(COMMANDS + 20):
        word, code = patterns[i % 2]
        before = len(tower_lines)
        t0 = time.perf_counter()
        conn.request("PUT", "/api/v1/lights/red", json.dumps({"pattern": word}), headers)
        response = conn.getresponse()
        response.read()
        if response.status != 200:
            sys.exit(f"PUT answered {response.status}")
        at = until_logged(before, code)
        if i >= 20:
            http_ms.append((at - t0) * 1e3)
    conn.close()
    print(f"publish or request -> the virtual tower's log line, {COMMANDS} commands each "
          f"({BUILD})")
    show("MQTT {\"state\":\"ON\",\"effect\":...}", mqtt_ms)
    show("HTTP PUT /api/v1/lights/red", http_ms)
    goal = "met" if percentile(mqtt_ms, 0.99) < 10 else "missed"
    print(f"  {'':<36} goal MQTT p99 < 10 ms: {goal}")
    for proc in (serve, tower):
        proc.terminate()
        proc.wait(timeout=10)


def fleet_restart(scratch, broker, procs):
    library = RECORDING_DIR if os.path.exists(
        os.path.join(RECORDING_DIR, "libUSB_ZEM_Tower.so")) else LIB_DIR
    print(f"{DAEMONS} daemons on one broker ({'recording library' if library == RECORDING_DIR else 'bundled library, no tower'})")
    watcher_lines = []
    watcher = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port),
                                "-v", "-t", "qvusb/+/availability"], stdout=subprocess.PIPE,
                               text=True)
    procs.append(watcher)
    fleet = []
    for i in range(DAEMONS):
        env = environment(scratch, f"d{i}", library)
        proc, _ = start([SERVE, "--port", "0", "--mqtt", f"mqtt://127.0.0.1:{broker.port}",
                         "--mqtt-id", f"t{i}"], env, "listening on")
        procs.append(proc)
        fleet.append(proc)
    watcher.terminate()

    def online_count():
        out = subprocess.run(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-v",
                              "-t", "qvusb/+/availability", "--retained-only", "-W", "1"],
                             capture_output=True, text=True).stdout
        return sum(line.endswith(" online") for line in out.splitlines())
    print(f"  before the restart: {online_count()} of {DAEMONS} online")

    broker.stop()
    time.sleep(1.0)
    t0 = time.perf_counter()
    broker.start()
    # The broker lost every retained message: each daemon's "online" arrives
    # again only when it is back.
    seen = {}
    sub = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-v",
                            "-t", "qvusb/+/availability"], stdout=subprocess.PIPE, text=True)
    procs.append(sub)

    def read():
        for line in sub.stdout:
            topic, _, payload = line.strip().partition(" ")
            if payload == "online" and topic not in seen:
                seen[topic] = time.perf_counter()
    threading.Thread(target=read, daemon=True).start()
    deadline = time.monotonic() + RETRY_CAP + 30
    while len(seen) < DAEMONS and time.monotonic() < deadline:
        time.sleep(0.05)
    sub.terminate()
    if len(seen) < DAEMONS:
        print(f"  after the restart: only {len(seen)} of {DAEMONS} came back within "
              f"{RETRY_CAP + 30:.0f} s")
        return
    times = sorted(at - t0 for at in seen.values())
    print(f"  after the broker's restart: first back {times[0]:.2f} s, median "
          f"{statistics.median(times):.2f} s, all {DAEMONS} back {times[-1]:.2f} s")
    goal = "met" if times[-1] <= RETRY_CAP + 2 else "missed"
    print(f"  goal all back within {RETRY_CAP:.0f} s + 2 s: {goal}")
    for proc in fleet:
        proc.send_signal(signal.SIGTERM)
    for proc in fleet:
        proc.wait(timeout=20)


def main():
    for path in (SERVE, TOWER, os.path.join(LIB_DIR, "libUSB_ZEM_Tower.so")):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build the release preset first")
    for program in ("mosquitto", "mosquitto_pub", "mosquitto_sub"):
        if shutil.which(program) is None:
            sys.exit(f"missing {program}: ./scripts/install-deps.sh test")
    scratch = tempfile.mkdtemp(prefix="qv-mqtt-bench-")
    broker = Broker(scratch)
    procs = []
    try:
        broker.start()
        latency(scratch, broker, procs)
        fleet_restart(scratch, broker, procs)
    finally:
        for proc in reversed(procs):
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        broker.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
