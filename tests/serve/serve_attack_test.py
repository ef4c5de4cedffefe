"""The real qvusb-serve on the recording device library, under attack: each
row of the table gets its status and not one device call. Then the limits
(slow headers, many connections, command rate), the token file's mode, the
listening rules, TLS, and the answers without a usable library.

  serve_attack_test.py <qvusb-serve> <recording lib dir> <lib dir without SLT_SetBuzEx> <qvusb-demo>
"""

import json
import os
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)
from harness import Session, check, run, wait_for  # noqa: E402
from serve_client import Daemon  # noqa: E402

SERVE, RECORDING_LIB_DIR, BROKEN_LIB_DIR, DEMO = sys.argv[1:5]


def session(lib_dir=RECORDING_LIB_DIR):
    return Session(DEMO, lib_dir)


def test_each_attack_is_refused_without_a_device_call():
    s = session()
    d = Daemon(SERVE, s.env)
    try:
        good = d.token
        last = good[:-1] + ("0" if good[-1] != "0" else "1")
        light = {"pattern": "pt1"}
        rows = [
            # name, method, path, body, headers, token, content type, status
            ("wrong Host", "PUT", "/api/v1/lights/red", light,
             {"Host": f"192.0.2.1:{d.port}"}, True, "application/json", 403),
            ("rebinding name", "PUT", "/api/v1/lights/red", light,
             {"Host": f"rebind.attacker.example:{d.port}"}, True, "application/json", 403),
            ("no Host", "GET", "/api/v1/status", None, {"Host": None}, True, None, 400),
            ("foreign Origin", "PUT", "/api/v1/lights/red", light,
             {"Origin": "http://attacker.example"}, True, "application/json", 403),
            ("Origin null", "PUT", "/api/v1/lights/red", light,
             {"Origin": "null"}, True, "application/json", 403),
            ("no token", "PUT", "/api/v1/lights/red", light, {}, False, "application/json", 401),
            ("wrong token", "PUT", "/api/v1/lights/red", light,
             {"Authorization": "Bearer " + "0" * 64}, True, "application/json", 401),
            ("token differing in the last byte", "PUT", "/api/v1/lights/red", light,
             {"Authorization": "Bearer " + last}, True, "application/json", 401),
            ("token in the query", "GET", "/api/v1/status?token=" + good, None, {}, False, None,
             401),
            ("text/plain body", "PUT", "/api/v1/lights/red", light, {}, True, "text/plain", 415),
            ("form body", "POST", "/api/v1/reset", b"a=1", {}, True,
             "application/x-www-form-urlencoded", 415),
            ("no Content-Type", "POST", "/api/v1/reset", b"{}", {}, True, None, 415),
            ("GET with a change in its query", "GET", "/api/v1/lights/red?pattern=pt1", None, {},
             True, None, 405),
            ("GET on reset", "GET", "/api/v1/reset", None, {}, True, None, 405),
            ("9 KiB body", "POST", "/api/v1/commands", b"[" + b" " * 9216 + b"]", {}, True,
             "application/json", 413),
            ("bad unit", "PUT", "/api/v1/lights/purple", light, {}, True, "application/json", 400),
            ("a unit that is not UTF-8", "PUT", "/api/v1/lights/%FF%FE", light, {}, True,
             "application/json", 400),
            ("bad JSON", "PUT", "/api/v1/buzzer", b"{pattern:", {}, True, "application/json", 400),
            ("unknown route", "GET", "/api/v1/secrets", None, {}, True, None, 404),
            ("path outside the files", "GET", "/../../etc/passwd", None, {}, False, None, 404),
        ]
        for name, method, path, body, headers, token, ctype, status in rows:
            got, hdrs, payload = d.request(method, path, body, headers, token=token,
                                           content_type=ctype)
            check(got == status, f"{name}: {got} {payload[:200]!r}, wanted {status}")
            check("access-control-allow-origin" not in hdrs, f"{name}: a CORS header")
            if got != 400 or name != "no Host":
                check(hdrs.get("content-type", "").startswith("application/json"),
                      f"{name}: {hdrs}")
            if got == 405:
                check(hdrs.get("allow") in ("PUT", "POST"), f"{name}: Allow {hdrs}")
            if got == 401:
                check(good not in payload.decode(errors="replace"), f"{name}: the token shown")

        # A chunked body gives no length up front; it is cut off at 8 KiB all the same.
        chunk = b"[" + b" " * 4000
        request = (f"POST /api/v1/commands HTTP/1.1\r\nHost: {d.host}\r\n"
                   f"Authorization: Bearer {good}\r\nContent-Type: application/json\r\n"
                   "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n").encode()
        for _ in range(3):
            request += f"{len(chunk):x}\r\n".encode() + chunk + b"\r\n"
        status, _, _ = d.raw(request + b"1\r\n]\r\n0\r\n\r\n")
        check(status == 413, f"chunked 12 KiB: {status}")

        check(s.calls() == [], f"the device was called: {s.calls()}")
        check(all(good not in line for line in d.lines), "the token in the server's output")
    finally:
        d.stop()
        s.close()


def test_limits_hold():
    s = session()
    # One command a second after the burst of 32, so that a slow machine
    # still sends faster than the bucket fills.
    d = Daemon(SERVE, s.env, "--rate-limit", "1")
    try:
        # A header a byte a second: dropped at the request deadline, well
        # before it could finish.
        slow = socket.create_connection(("127.0.0.1", d.port), timeout=30)
        start = time.monotonic()
        dropped = False
        for byte in b"GET /api/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + b"a" * 60:
            try:
                slow.sendall(bytes([byte]))
                slow.settimeout(1.0)
                if slow.recv(1) == b"":
                    dropped = True
                    break
            except socket.timeout:
                continue
            except (ConnectionResetError, BrokenPipeError):
                dropped = True
                break
        elapsed = time.monotonic() - start
        slow.close()
        check(dropped and elapsed < 20, f"the slow client kept its connection ({elapsed:.1f} s)")

        # 500 connections at once, held open and silent: the server stays up
        # and, once the idle ones are dropped, serves again.
        held = []
        for _ in range(500):
            try:
                held.append(socket.create_connection(("127.0.0.1", d.port), timeout=5))
            except OSError:
                break
        check(len(held) >= 200, f"only {len(held)} connections could be opened")

        def healthy():
            try:
                return d.request("GET", "/api/v1/health", token=False)[0] == 200
            except OSError:
                return False
        wait_for(healthy, 30, "health while 500 connections are held")
        check(d.proc.poll() is None, "the server died")
        for sock in held:
            sock.close()

        # 50 commands at once from one client: the burst passes, the rest is
        # refused with 429 and reaches no device.
        before = len(s.calls())
        statuses = []

        def send():
            statuses.append(d.request("PUT", "/api/v1/lights/red", {"pattern": "pt1"})[0])
        start = time.monotonic()
        senders = [threading.Thread(target=send) for _ in range(50)]
        for t in senders:
            t.start()
        for t in senders:
            t.join(60)
        elapsed = time.monotonic() - start
        accepted = statuses.count(200)
        check(accepted + statuses.count(429) == 50, f"statuses {statuses}")
        check(32 <= accepted <= 32 + elapsed + 1,
              f"{accepted} accepted in {elapsed:.1f} s: {statuses}")
        calls = [c for c in s.calls()[before:] if c.startswith("SLT_SetLight")]
        check(len(calls) == accepted, f"{len(calls)} light calls for {accepted} accepted")
    finally:
        d.stop()
        s.close()


def test_start_up_rules():
    s = session()
    try:
        d = Daemon(SERVE, s.env)
        port = d.port
        # The port in use: one clear line, exit 1.
        r = subprocess.run([SERVE, "--port", str(port)], env=s.env, capture_output=True,
                           text=True, timeout=30)
        check(r.returncode == 1 and r.stderr.count("\n") == 1 and "in use" in r.stderr,
              f"port in use: {r}")
        d.stop()

        r = subprocess.run([SERVE, "--print-url", "--port", "8123"], env=s.env,
                           capture_output=True, text=True, timeout=30)
        check(r.returncode == 0 and r.stdout == f"http://127.0.0.1:8123/#token={d.token}\n",
              f"--print-url: {r}")

        usage = [
            ["--listen", "0.0.0.0:8123"],
            ["--listen", "192.0.2.5:8123", "--tls-cert", "/nonexistent"],
            ["--listen", "localhost:8123"],
            ["--port", "70000"],
            ["--bogus"],
        ]
        for args in usage:
            r = subprocess.run([SERVE, *args], env=s.env, capture_output=True, text=True,
                               timeout=30)
            check(r.returncode == 2 and r.stderr.startswith("qvusb-serve: ")
                  and r.stderr.count("\n") == 1, f"{args}: {r}")
        r = subprocess.run([SERVE, "--listen", "0.0.0.0:8123"], env=s.env, capture_output=True,
                           text=True, timeout=30)
        check("TLS" in r.stderr or "tls" in r.stderr, f"the refusal names TLS: {r.stderr}")

        # A token file others may read is refused: exit 1, and nothing served.
        token = os.path.join(s.config, "qvusb-serve", "token")
        os.chmod(token, 0o644)
        r = subprocess.run([SERVE, "--port", "0"], env=s.env, capture_output=True, text=True,
                           timeout=30)
        check(r.returncode == 1 and "chmod" in r.stderr and d.token not in r.stderr,
              f"a readable token file: {r}")
        os.chmod(token, 0o600)

        r = subprocess.run([SERVE, "--new-token"], env=s.env, capture_output=True, text=True,
                           timeout=30)
        with open(token) as f:
            check(r.returncode == 0 and f.read().strip() != d.token, f"--new-token: {r}")
    finally:
        s.close()


def test_tls_and_insecure_http():
    s = session()
    try:
        key = os.path.join(s.root, "key.pem")
        cert = os.path.join(s.root, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                        key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1"],
                       check=True, capture_output=True, timeout=120)
        d = Daemon(SERVE, s.env, "--listen", "127.0.0.1:0", "--tls-cert", cert, "--tls-key", key)
        try:
            check(d.tls, f"not HTTPS: {d.lines}")
            status, _, body = d.request("GET", "/api/v1/status")
            check(status == 200 and json.loads(body)["device"] == "unknown", f"{status} {body}")
            status, _, _ = d.request("GET", "/api/v1/status",
                                     headers={"Origin": f"http://{d.host}"})
            check(status == 403, f"a plain-HTTP origin on HTTPS: {status}")
        finally:
            d.stop()
        d = Daemon(SERVE, s.env, "--listen", "127.0.0.1:0", "--insecure-http")
        try:
            check(any("WARNING" in line for line in d.lines), f"no warning: {d.lines}")
        finally:
            d.stop()
    finally:
        s.close()


def test_without_a_usable_library():
    s = session(BROKEN_LIB_DIR)
    d = Daemon(SERVE, s.env)
    try:
        status, _, body = d.request("PUT", "/api/v1/lights/red", {"pattern": "pt1"})
        answer = json.loads(body)
        check(status == 503 and answer["error"] == "no device library"
              and "SLT_SetBuzEx" in answer["message"], f"{status} {body}")
        status, _, body = d.request("GET", "/api/v1/health", token=False)
        check((status, json.loads(body)) == (200, {"ok": True}), f"health: {status} {body}")
    finally:
        d.stop()
        s.close()


def test_built_in_files():
    s = session()
    d = Daemon(SERVE, s.env)
    try:
        policy = ("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                  "connect-src 'self'; base-uri 'none'; form-action 'none'; "
                  "frame-ancestors 'none'")
        art = sorted(f for f in os.listdir(os.path.join(HERE, "..", "..", "res", "art"))
                     if f.endswith(".svg"))
        web = sorted(os.listdir(os.path.join(HERE, "..", "..", "serve", "web")))
        rows = [("/", "text/html", os.path.join("serve", "web", "index.html"))]
        rows += [("/" + name, None, os.path.join("serve", "web", name)) for name in web]
        rows += [("/art/" + name, "image/svg+xml", os.path.join("res", "art", name))
                 for name in art]
        for path, ctype, source in rows:
            status, headers, body = d.request("GET", path, token=False)
            with open(os.path.join(HERE, "..", "..", source), "rb") as f:
                check(status == 200 and body == f.read(), f"{path}: {status}")
            check(ctype is None or headers["content-type"].startswith(ctype),
                  f"{path}: {headers.get('content-type')}")
            check(headers.get("x-content-type-options") == "nosniff", f"{path}: {headers}")
            check(headers.get("cache-control") == "no-cache", f"{path}: {headers}")
            if headers["content-type"].startswith("text/html"):
                check(headers.get("content-security-policy") == policy, f"{path}: {headers}")
        status, _, _ = d.request("GET", "/", token=False, headers={"Host": f"evil:{d.port}"})
        check(status == 403, f"a file for a foreign Host: {status}")
        status, headers, _ = d.request("POST", "/index.html", b"{}", token=False)
        check((status, headers.get("allow")) == (405, "GET, HEAD"), f"POST a file: {status}")
    finally:
        d.stop()
        s.close()


run([test_each_attack_is_refused_without_a_device_call,
     test_built_in_files,
     test_limits_hold,
     test_start_up_rules,
     test_tls_and_insecure_http,
     test_without_a_usable_library])
