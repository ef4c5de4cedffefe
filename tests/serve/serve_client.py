"""Starting qvusb-serve for a test, and speaking HTTP to it byte for byte
(headers exactly as written, nothing added), from the standard library only."""

import json
import os
import re
import socket
import ssl
import subprocess
import threading


class Daemon:
    def __init__(self, program, env, *args):
        self.env = env
        self.proc = subprocess.Popen([program, "--port", "0", *args] if "--listen" not in args
                                     else [program, *args],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     text=True)
        self.lines = []
        self.port = None
        self.tls = False
        ready = threading.Event()

        def read():
            for line in self.proc.stderr:
                self.lines.append(line.rstrip("\n"))
                m = re.search(r"listening on (https?)://127\.0\.0\.1:(\d+)", line)
                if m:
                    self.tls = m.group(1) == "https"
                    self.port = int(m.group(2))
                    ready.set()
            ready.set()
        threading.Thread(target=read, daemon=True).start()
        if not ready.wait(30) or self.port is None:
            self.stop()
            raise AssertionError(f"qvusb-serve did not start: {self.lines}")
        with open(os.path.join(env["XDG_CONFIG_HOME"], "qvusb-serve", "token")) as f:
            self.token = f.read().strip()

    @property
    def host(self):
        return f"127.0.0.1:{self.port}"

    def connect(self):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=30)
        if self.tls:
            context = ssl.create_default_context()
            context.check_hostname = False
            context.verify_mode = ssl.CERT_NONE
            sock = context.wrap_socket(sock)
        return sock

    def raw(self, request: bytes):
        """Sends the bytes as they are; returns (status, headers, body)."""
        with self.connect() as sock:
            sock.sendall(request)
            data = b""
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                data += chunk
        return parse_response(data)

    def request(self, method, path, body=None, headers=None, token=True,
                content_type="application/json"):
        lines = [f"{method} {path} HTTP/1.1", f"Host: {self.host}", "Connection: close"]
        if token:
            lines.append(f"Authorization: Bearer {self.token}")
        payload = b""
        if body is not None:
            payload = body if isinstance(body, bytes) else json.dumps(body).encode()
            lines.append(f"Content-Length: {len(payload)}")
            if content_type:
                lines.append(f"Content-Type: {content_type}")
        for name, value in (headers or {}).items():
            lines = [l for l in lines if not l.lower().startswith(name.lower() + ":")]
            if value is not None:
                lines.append(f"{name}: {value}")
        return self.raw(("\r\n".join(lines) + "\r\n\r\n").encode() + payload)

    def events(self):
        """An open event stream; read it with next_event()."""
        sock = self.connect()
        sock.sendall((f"GET /api/v1/events HTTP/1.1\r\nHost: {self.host}\r\n"
                      f"Authorization: Bearer {self.token}\r\n\r\n").encode())
        return EventStream(sock)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                return self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode


def parse_response(data: bytes):
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    if not lines or not lines[0].startswith("HTTP/"):
        return None, {}, data
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    if headers.get("transfer-encoding") == "chunked":
        body = dechunk(body)
    return status, headers, body


def dechunk(body):
    out = b""
    while body:
        size_line, _, rest = body.partition(b"\r\n")
        size = int(size_line.split(b";")[0], 16)
        if size == 0:
            break
        out += rest[:size]
        body = rest[size + 2:]
    return out


class EventStream:
    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""
        self.headers_seen = False
        self.status = None
        self.text = ""  # dechunked, not yet a whole event

    def next_event(self, timeout=10):
        """The next event or comment, as text ("event: state\\ndata: ..." or ": keep-alive")."""
        self.sock.settimeout(timeout)
        while True:
            if not self.headers_seen and b"\r\n\r\n" in self.buffer:
                head, _, self.buffer = self.buffer.partition(b"\r\n\r\n")
                self.status = int(head.split(b" ")[1])
                self.headers_seen = True
            if self.headers_seen:
                text = dechunk_stream(self)
                if text is not None:
                    return text
            chunk = self.sock.recv(65536)
            if not chunk:
                raise AssertionError("the event stream ended")
            self.buffer += chunk

    def state(self, timeout=10):
        while True:
            event = self.next_event(timeout)
            if event.startswith("event: state\ndata: "):
                return json.loads(event.split("data: ", 1)[1])

    def close(self):
        self.sock.close()


def dechunk_stream(stream):
    """Takes whole chunks off the buffer into the stream's text; returns one
    event once its blank line has come."""
    text = stream.text
    while True:
        size_line, sep, rest = stream.buffer.partition(b"\r\n")
        if not sep:
            break
        size = int(size_line.split(b";")[0], 16)
        if len(rest) < size + 2:
            break
        text += rest[:size].decode()
        stream.buffer = rest[size + 2:]
    if "\n\n" in text:
        event, _, text = text.partition("\n\n")
        stream.text = text
        return event
    stream.text = text
    return None
