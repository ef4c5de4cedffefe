#!/usr/bin/env python3
"""qvusb-serve against the virtual tower, as a client sees it.

Usage: bench/serve_bench.py [build dir, default build/release] [rounds, default 300]

Starts the virtual tower (offscreen, private runtime folder) and qvusb-serve
on a free loopback port (rate limit lifted), then prints:
  - the round trip of PUT /api/v1/lights/red on a kept-alive connection
    (median, p99; goal: p99 under 5 ms), beside `qvusb-ctl light red pt1` as a
    whole process and a bare TCP echo on loopback (the floor of any request);
    the ratio of the server's median to qvusb-ctl's (goal: at most 2x);
  - 100 event-stream clients and one change: the time until the last client
    has the new state;
  - the server's CPU time and context switches over 10 s idle with no client
    (goal: none: no periodic wake-up).
"""

import http.client
import json
import os
import shutil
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
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 300
SERVE = os.path.join(BUILD, "bin", "qvusb-serve")
CTL = os.path.join(BUILD, "bin", "qvusb-ctl")
TOWER = os.path.join(BUILD, "bin", "qvusb-virtual-tower")
LIB_DIR = os.path.join(BUILD, "lib", "qvusb-demo")
STREAMS = 100


def start(argv, env, ready):
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    lines, seen = [], threading.Event()

    def drain(stream):
        for line in stream:
            lines.append(line.strip())
            if ready in line:
                seen.set()
    for stream in (proc.stdout, proc.stderr):
        threading.Thread(target=drain, args=(stream,), daemon=True).start()
    if not seen.wait(30):
        proc.kill()
        sys.exit(f"{argv[0]} did not start: {lines}")
    return proc, lines


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p * (len(values) - 1))))]


def show(name, ms):
    print(f"  {name:<34} median {statistics.median(ms):7.3f} ms   p99 {percentile(ms, 0.99):7.3f} ms"
          f"   min {min(ms):7.3f} ms")
    return statistics.median(ms)


def echo_floor():
    server = socket.create_server(("127.0.0.1", 0))
    port = server.getsockname()[1]

    def serve():
        conn, _ = server.accept()
        with conn:
            while data := conn.recv(4096):
                conn.sendall(data)
    threading.Thread(target=serve, daemon=True).start()
    client = socket.create_connection(("127.0.0.1", port))
    client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    message = b"x" * 200
    ms = []
    for _ in range(ROUNDS):
        t0 = time.perf_counter()
        client.sendall(message)
        got = 0
        while got < len(message):
            got += len(client.recv(4096))
        ms.append((time.perf_counter() - t0) * 1e3)
    client.close()
    server.close()
    return ms


def cpu_and_switches(pid):
    ticks = os.sysconf("SC_CLK_TCK")
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / ticks
    switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except FileNotFoundError:
            pass
    return cpu, switches


def main():
    for path in (SERVE, CTL, TOWER, os.path.join(LIB_DIR, "libUSB_ZEM_Tower.so")):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build the release preset first")
    scratch = tempfile.mkdtemp(prefix="qv-serve-bench-")
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(scratch, "cfg"),
               QT_QPA_PLATFORM="offscreen")
    env.pop("LD_LIBRARY_PATH", None)
    if os.environ.get("QV_SANITIZED"):  # ASan hides the RUNPATH from dlopen
        env["LD_LIBRARY_PATH"] = LIB_DIR
    procs = []
    try:
        tower, _ = start([TOWER, "--log"], env, "listening ")
        procs.append(tower)
        serve, lines = start([SERVE, "--port", "0", "--rate-limit", "100000"], env, "listening on")
        procs.append(serve)
        port = int(next(l for l in lines if "127.0.0.1:" in l).rsplit(":", 1)[1])
        with open(os.path.join(scratch, "cfg", "qvusb-serve", "token")) as f:
            token = f.read().strip()
        headers = {"Authorization": "Bearer " + token, "Content-Type": "application/json"}
        body = json.dumps({"pattern": "pt1"})

        print(f"{ROUNDS} rounds each ({BUILD})")
        conn = http.client.HTTPConnection("127.0.0.1", port)
        ms = []
        for i in range(ROUNDS + 20):
            t0 = time.perf_counter()
            conn.request("PUT", "/api/v1/lights/red", body, headers)
            response = conn.getresponse()
            response.read()
            if response.status != 200:
                sys.exit(f"PUT answered {response.status}")
            if i >= 20:
                ms.append((time.perf_counter() - t0) * 1e3)
        conn.close()
        serve_median = show("PUT /api/v1/lights/red", ms)
        goal = "met" if percentile(ms, 0.99) < 5 else "missed"
        print(f"  {'':<34} goal p99 < 5 ms: {goal}")

        ctl_ms = []
        for _ in range(min(ROUNDS, 100)):
            t0 = time.perf_counter()
            subprocess.run([CTL, "--quiet", "light", "red", "pt1"], env=env, check=True)
            ctl_ms.append((time.perf_counter() - t0) * 1e3)
        ctl_median = show("qvusb-ctl light red pt1 (process)", ctl_ms)
        show("bare TCP echo on loopback", echo_floor())
        print(f"  server / qvusb-ctl medians: {serve_median / ctl_median:.2f}x (goal at most 2x)")

        # 100 streams, one change, the time until the last has it.
        streams = []
        for _ in range(STREAMS):
            s = socket.create_connection(("127.0.0.1", port), timeout=30)
            s.sendall((f"GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                       f"Authorization: Bearer {token}\r\n\r\n").encode())
            streams.append(s)
        for s in streams:
            data = b""
            while b"event: state" not in data:
                data += s.recv(65536)
        done = [None] * STREAMS

        def wait(i, s):
            data = b""
            while b"event: state" not in data:
                data += s.recv(65536)
            done[i] = time.perf_counter()
        threads = [threading.Thread(target=wait, args=(i, s)) for i, s in enumerate(streams)]
        for t in threads:
            t.start()
        conn = http.client.HTTPConnection("127.0.0.1", port)
        t0 = time.perf_counter()
        conn.request("PUT", "/api/v1/lights/green", json.dumps({"pattern": "pt2"}), headers)
        conn.getresponse().read()
        for t in threads:
            t.join(30)
        conn.close()
        got = [d for d in done if d is not None]
        print(f"  {STREAMS} event streams, one change: {len(got)} received; the last after "
              f"{(max(got) - t0) * 1e3:.2f} ms")
        for s in streams:
            s.close()

        time.sleep(1)
        cpu0, sw0 = cpu_and_switches(serve.pid)
        time.sleep(10)
        cpu1, sw1 = cpu_and_switches(serve.pid)
        print(f"  idle 10 s, no client: cpu {(cpu1 - cpu0) * 1e3:.0f} ms, "
              f"context switches {sw1 - sw0} (goal: 0)")
    finally:
        for proc in reversed(procs):
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
