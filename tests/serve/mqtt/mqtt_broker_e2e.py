"""The MQTT bridge end to end: a real mosquitto broker with a password file and
an ACL on a free loopback port, three virtual towers each in its own runtime
folder, and three qvusb-serve daemons with the ids a, b and c.

  mqtt_broker_e2e.py <qvusb-serve> <qvusb-virtual-tower> <bundled lib dir> <sanitized>
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, ".."))
from harness import Failure, Skip, check, run, wait_for  # noqa: E402
from serve_client import Daemon  # noqa: E402

SERVE, TOWER, BUNDLED_LIB_DIR, SANITIZED = sys.argv[1:5]
with open(os.path.join(HERE, "ha_discovery_keys.json")) as f:
    HA_KEYS = json.load(f)

# Each tower's user may use only its own topics and its own discovery configs;
# the controller (Home Assistant) may use all. The README shows the same.
ACL = """\
user controller
topic readwrite #

pattern readwrite qvusb/%u/#
pattern write homeassistant/+/qvusb_%u/+/config
"""
CONTROLLER = ("controller", "controller-secret")
RETRY_CAP = 30  # seconds: the bridge's longest wait between tries


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Broker:
    """mosquitto on loopback with its own configuration, users and ACL."""

    def __init__(self, root, tls=None):
        self.root = root
        self.port = free_port()
        self.passwd = os.path.join(root, "passwd")
        self.log = os.path.join(root, "broker.log")
        self.proc = None
        acl = os.path.join(root, "acl")
        with open(acl, "w") as f:
            f.write(ACL)
        self.set_passwords({CONTROLLER[0]: CONTROLLER[1], **{i: i + "-secret" for i in "abc"}})
        conf = os.path.join(root, "mosquitto.conf")
        with open(conf, "w") as f:
            f.write(f"listener {self.port} 127.0.0.1\n"
                    f"allow_anonymous false\npassword_file {self.passwd}\nacl_file {acl}\n"
                    "persistence false\nlog_type all\n")
            if os.geteuid() == 0:
                f.write("user root\n")  # else it becomes "mosquitto" and cannot read these
            if tls:
                f.write(f"cafile {tls['ca']}\ncertfile {tls['cert']}\nkeyfile {tls['key']}\n"
                        "require_certificate true\n")
        os.chmod(acl, 0o600)
        self.conf = conf

    def set_passwords(self, users):
        open(self.passwd, "w").close()
        for user, password in users.items():
            subprocess.run(["mosquitto_passwd", "-b", self.passwd, user, password], check=True,
                           capture_output=True)
        os.chmod(self.passwd, 0o600)

    def start(self):
        self.proc = subprocess.Popen(["mosquitto", "-c", self.conf],
                                     stdout=open(self.log, "a"), stderr=subprocess.STDOUT)
        try:
            wait_for(lambda: self._listening(), 10, "mosquitto to listen")
        except Failure:
            with open(self.log) as f:
                raise Failure("mosquitto did not start: " + f.read()[-2000:])

    def _listening(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
            return True
        except OSError:
            return False

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)

    def connects(self):
        """How many times a client has connected or tried to."""
        with open(self.log) as f:
            return sum("New connection from" in line for line in f)

    def client_args(self, who=CONTROLLER):
        return ["-h", "127.0.0.1", "-p", str(self.port), "-u", who[0], "-P", who[1], "-q", "1"]

    def publish(self, topic, payload, who=CONTROLLER, retain=False):
        args = ["mosquitto_pub", *self.client_args(who), "-t", topic]
        if retain:
            args.append("-r")
        if isinstance(payload, bytes):
            args += ["-s"]
            subprocess.run(args, input=payload, check=True, timeout=10)
        else:
            subprocess.run(args + ["-m", payload], check=True, timeout=10)

    def retained(self, *topics):
        """Every retained message under the topic filters, as {topic: payload}."""
        args = ["mosquitto_sub", *self.client_args(), "--retained-only", "-W", "2", "-F",
                "%t %p"]
        for t in topics:
            args += ["-t", t]
        out = subprocess.run(args, capture_output=True, text=True, timeout=20).stdout
        messages = {}
        for line in out.splitlines():
            topic, _, payload = line.partition(" ")
            messages[topic] = payload
        return messages

    def watch(self, topic):
        """Collects messages on a topic from now on: (lines, process)."""
        proc = subprocess.Popen(["mosquitto_sub", *self.client_args(), "-F", "%r %t %p",
                                 "-t", topic], stdout=subprocess.PIPE, text=True)
        lines = []

        def read():
            for line in proc.stdout:
                lines.append(line.rstrip("\n"))
        threading.Thread(target=read, daemon=True).start()
        time.sleep(0.5)  # subscribed before anything is published
        return lines, proc


class Fleet:
    """Virtual towers and bridges, each tower in its own runtime folder."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="qv-mqtt-")
        self.procs = []
        self.towers = {}
        self.daemons = {}

    def env(self, tower_id):
        home = os.path.join(self.root, tower_id)
        env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(home, "run"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), QT_QPA_PLATFORM="offscreen")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
        env.pop("LD_LIBRARY_PATH", None)
        if SANITIZED in ("1", "ON", "TRUE"):
            # AddressSanitizer's dlopen hides the RUNPATH; name the folder.
            env["LD_LIBRARY_PATH"] = BUNDLED_LIB_DIR
        return env

    def set_units(self, tower_id, colors):
        """The demo's settings file: the configured units, top first."""
        folder = os.path.join(self.env(tower_id)["XDG_CONFIG_HOME"], "KORVANE", "QVUSB_DEMO")
        os.makedirs(folder, exist_ok=True)
        tiers = list(colors) + [5] * (5 - len(colors))
        with open(os.path.join(folder, "initdata.bin"), "wb") as f:
            f.write(bytes(tiers + [59, 59, 1] + [0] * 8))

    def start_tower(self, tower_id):
        proc = subprocess.Popen([TOWER, "--log"], env=self.env(tower_id), stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        self.procs.append(proc)
        lines = []
        self.towers[tower_id] = (proc, lines)

        def read():
            for line in proc.stdout:
                lines.append(line.strip())
        threading.Thread(target=read, daemon=True).start()
        wait_for(lambda: any(l.startswith("listening ") for l in lines), 20,
                 f"virtual tower {tower_id}")

    def said(self, tower_id):
        """The commands the tower took, from its log."""
        return [l for l in self.towers[tower_id][1]
                if l.startswith(("light ", "buzzer code=", "reset"))]

    def credentials(self, tower_id, password=None):
        path = os.path.join(self.root, tower_id + ".cred")
        with open(path, "w") as f:
            f.write(f"{tower_id}\n{password or tower_id + '-secret'}\n")
        os.chmod(path, 0o600)
        return path

    def start_daemon(self, tower_id, url, *extra):
        daemon = Daemon(SERVE, self.env(tower_id), "--mqtt", url, "--mqtt-id", tower_id,
                        "--mqtt-credentials", self.credentials(tower_id), *extra)
        self.procs.append(daemon.proc)
        self.daemons[tower_id] = daemon
        return daemon

    def start_failing(self, tower_id, *args):
        """qvusb-serve that must not start: its exit status and what it said."""
        r = subprocess.run([SERVE, "--port", "0", *args], env=self.env(tower_id),
                           capture_output=True, text=True, timeout=60)
        return r.returncode, r.stderr

    def log(self, tower_id):
        return "\n".join(self.daemons[tower_id].lines)

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def online(broker, ids):
    got = broker.retained("qvusb/+/availability")
    return all(got.get(f"qvusb/{i}/availability") == "online" for i in ids)


def start_three(fleet, broker, extra=None):
    fleet.set_units("c", [0, 3])  # red over blue
    for i in "abc":
        fleet.start_tower(i)
        fleet.start_daemon(i, f"mqtt://127.0.0.1:{broker.port}", *(extra or {}).get(i, []))
    wait_for(lambda: online(broker, "abc"), 20, "a, b and c online")


def check_discovery(broker, expected_units):
    """Every config is present, uses documented keys only and drives the tower."""
    configs = broker.retained("homeassistant/#")
    for tower_id, units in expected_units.items():
        node = "qvusb_" + tower_id
        for color in ("red", "yellow", "green", "blue", "clear"):
            topic = f"homeassistant/light/{node}/{color}/config"
            check((topic in configs) == (color in units),
                  f"{topic}: present {topic in configs}, configured {color in units}")
        wanted = [(f"homeassistant/light/{node}/{u}/config", "light") for u in units]
        wanted.append((f"homeassistant/siren/{node}/buzzer/config", "siren"))
        for topic, kind in wanted:
            config = json.loads(configs[topic])
            for key in config:
                check(key in HA_KEYS[kind], f"{topic}: '{key}' is not a documented key")
            for key in config["device"]:
                check(key in HA_KEYS["device"], f"{topic}: device key '{key}'")
            for key in HA_KEYS["required"][kind]:
                check(key in config, f"{topic} lacks {key}")
            check(config["availability_topic"] == f"qvusb/{tower_id}/availability", topic)
            check(config["command_topic"].startswith(f"qvusb/{tower_id}/"), topic)
            if kind == "light":
                unit = topic.split("/")[3]
                check(config["command_topic"] == f"qvusb/{tower_id}/light/{unit}/set", topic)
                check(config["schema"] == "json" and config["effect"] is True, topic)
                check(config["effect_list"] == ["steady", "pt1", "pt2", "pt3", "pt4"], topic)
            else:
                check(config["available_tones"] == ["continuous", "pt1", "pt2", "pt3", "pt4"],
                      topic)


def test_commands_states_and_discovery():
    fleet = Fleet()
    broker = Broker(fleet.root)
    try:
        broker.start()
        start_three(fleet, broker)
        check_discovery(broker, {"a": ["red", "yellow", "green"], "b": ["red", "yellow", "green"],
                                 "c": ["red", "blue"]})

        steps = [
            ("qvusb/b/light/red/set", '{"state":"ON","effect":"pt1"}', "b",
             ["light unit=10 code=2"]),
            ("qvusb/b/buzzer/set", '{"state":"ON","tone":"pt2"}', "b",
             ["buzzer code=3 count=0 pitchA=59 pitchB=59"]),
            ("qvusb/a/light/green/set", "steady", "a", ["light unit=12 code=1"]),
            ("qvusb/c/light/blue/set", '{"state":"ON"}', "c", ["light unit=13 code=1"]),
            ("qvusb/c/buzzer/set",
             '{"state":"ON","tone":"pt1","count":3,"pitch_a":"2349.3","pitch_b":"off"}', "c",
             ["buzzer code=2 count=3 pitchA=26 pitchB=20"]),
            ("qvusb/a/reset", "", "a", ["reset"]),
            ("qvusb/a/light/red/set", '{"state":"ON","effect":"pt4"}', "a",
             ["light unit=10 code=5"]),
        ]
        for topic, payload, target, shown in steps:
            before = {i: len(fleet.said(i)) for i in "abc"}
            broker.publish(topic, payload)
            wait_for(lambda: len(fleet.said(target)) > before[target], 10, f"{topic} to arrive")
            time.sleep(0.3)  # anything misrouted would have arrived by now
            for i in "abc":
                got = fleet.said(i)[before[i]:]
                check(got == (shown if i == target else []), f"{topic}: tower {i} said {got}")

        # A client that subscribes afterwards reads what each tower shows.
        states = broker.retained("qvusb/+/light/+/state", "qvusb/+/buzzer/state")
        expected = {
            "qvusb/b/light/red/state": {"state": "ON", "effect": "pt1"},
            "qvusb/b/light/yellow/state": {"state": "OFF"},
            "qvusb/b/buzzer/state": {"state": "ON", "tone": "pt2"},
            "qvusb/a/light/green/state": {"state": "OFF"},  # the reset came after
            "qvusb/a/light/red/state": {"state": "ON", "effect": "pt4"},
            "qvusb/a/buzzer/state": {"state": "OFF"},
            "qvusb/c/light/blue/state": {"state": "ON", "effect": "steady"},
            "qvusb/c/buzzer/state": {"state": "ON", "tone": "pt1"},
        }
        for topic, state in expected.items():
            check(json.loads(states.get(topic, "null")) == state,
                  f"{topic}: {states.get(topic)}, wanted {state}")
        check("qvusb/c/light/green/state" not in states, "c has no green unit")

        # MQTT and the HTTP API share one record: the API shows MQTT as the
        # source of b's red, and a change made over HTTP reaches the broker.
        status, _, body = fleet.daemons["b"].request("GET", "/api/v1/status")
        red = json.loads(body)["lights"]["red"]
        check(status == 200 and red["pattern"] == "pt1" and red["source"] == "mqtt",
              f"status: {status} {red}")
        status, _, body = fleet.daemons["b"].request("PUT", "/api/v1/lights/yellow",
                                                     {"pattern": "pt3"})
        check(status == 200, f"PUT: {status} {body}")
        wait_for(lambda: broker.retained("qvusb/b/light/yellow/state").get(
            "qvusb/b/light/yellow/state") == '{"state":"ON","effect":"pt3"}', 10,
            "the HTTP change on the state topic")

        # Blue leaves c's configuration: its entity goes with an empty config.
        fleet.set_units("c", [0])
        fleet.daemons["c"].proc.send_signal(signal.SIGHUP)
        wait_for(lambda: "homeassistant/light/qvusb_c/blue/config" not in
                 broker.retained("homeassistant/light/qvusb_c/+/config"), 10,
                 "blue's config to be removed")
        check_discovery(broker, {"c": ["red"]})

        # An absent tower: the command is answered on the error topic, not
        # retained, and not run later when the tower is back.
        errors, sub = broker.watch("qvusb/a/error")
        fleet.towers["a"][0].terminate()
        fleet.towers["a"][0].wait(timeout=10)
        broker.publish("qvusb/a/light/yellow/set", "pt2")
        wait_for(lambda: errors, 10, "an error for a")
        sub.terminate()
        check(errors[0].startswith("0 qvusb/a/error "), f"not retained: {errors}")
        error = json.loads(errors[0].split(" ", 2)[2])
        check(error == {"topic": "qvusb/a/light/yellow/set", "error": "undetected",
                        "message": "no tower found"}, f"error: {error}")
        check(broker.retained("qvusb/a/error") == {}, "the error is not retained")
        fleet.start_tower("a")
        broker.publish("qvusb/a/light/clear/set", "pt1")  # not configured on a
        broker.publish("qvusb/a/light/red/set", "off")
        wait_for(lambda: fleet.said("a") == ["light unit=10 code=0"], 10,
                 f"a's next command alone; it said {fleet.said('a')}")
    finally:
        fleet.close()
        broker.stop()


def test_bad_input_leaves_the_tower_alone():
    fleet = Fleet()
    broker = Broker(fleet.root)
    try:
        broker.start()
        # A retained command would run again at each reconnect: one waiting
        # at the broker before b starts is not run.
        broker.publish("qvusb/b/light/green/set", "pt1", retain=True)
        start_three(fleet, broker, {"b": ["--rate-limit", "1"]})
        cases = [
            ("qvusb/b/light/red/set", "pt9"),
            ("qvusb/b/light/red/set", '{"state":"ON","effect":"rainbow"}'),
            ("qvusb/b/light/red/set", '{"state":1}'),
            ("qvusb/b/light/red/set", '{"state":"ON","effect":["pt1"]}'),
            ("qvusb/b/light/red/set", '["ON"]'),
            ("qvusb/b/light/red/set", '{"state":"ON"'),
            ("qvusb/b/buzzer/set", '{"state":"ON","count":"many"}'),
            ("qvusb/b/buzzer/set", '{"state":"ON","tone":"off"}'),
            ("qvusb/b/light/red/set", b'\xff\xfe{"state":"ON"}'),
            ("qvusb/b/light/red/set", b'pt1\xc0\xaf'),
            ("qvusb/b/light/red/set", b"x" * (1 << 20)),
            ("qvusb/b/light/red/set", b"{" * 5000),
            ("qvusb/b/light/purple/set", "pt1"),
            ("qvusb/b/light/blue/set", "pt1"),   # not configured on b
            ("qvusb/b/light/r/set", "pt1"),
            ("qvusb/b/reset", "now"),
            ("qvusb/b/light/red/state", '{"state":"ON","effect":"pt1"}'),
            ("qvusb/b/light/red/set/extra", "pt1"),
        ]
        for topic, payload in cases:
            broker.publish(topic, payload)
        # Tower a's user may not touch b: the ACL stops it at the broker.
        broker.publish("qvusb/b/light/red/set", "pt1", who=("a", "a-secret"))
        # A good command after them all arrives alone, so nothing before it ran.
        broker.publish("qvusb/b/light/yellow/set", "pt3")
        wait_for(lambda: fleet.said("b"), 20, "b's good command")
        time.sleep(0.3)
        check(fleet.said("b") == ["light unit=11 code=4"], f"b said {fleet.said('b')}")
        for i in "abc":
            check(fleet.daemons[i].proc.poll() is None, f"daemon {i} still runs")
        check(fleet.said("a") == [] and fleet.said("c") == [], "a and c untouched")
        states = broker.retained("qvusb/b/light/+/state")
        check(json.loads(states["qvusb/b/light/red/state"]) == {"state": "OFF"},
              f"red's state untouched: {states}")
        # A flood: past the burst of --rate-limit, commands are answered on
        # the error topic and dropped, never queued.
        errors, sub = broker.watch("qvusb/b/error")
        before = len(fleet.said("b"))
        flood = subprocess.Popen(["mosquitto_pub", *broker.client_args(), "-t",
                                  "qvusb/b/light/green/set", "-l"], stdin=subprocess.PIPE)
        flood.communicate(b"pt1\noff\n" * 30, timeout=20)
        wait_for(lambda: len(fleet.said("b")) - before + len(errors) >= 60, 30,
                 "every flooded command taken or refused")
        time.sleep(0.5)
        sub.terminate()
        taken = len(fleet.said("b")) - before
        limited = [e for e in errors if '"error":"rate limited"' in e]
        check(limited and taken + len(limited) == 60 and taken >= 30,
              f"flood: {taken} taken, {len(errors)} errors: {errors[:3]}")
        log = fleet.log("b")
        check("ignored" in log, f"b logged the bad input: {log}")
        check(log.count("\n") < 30, f"b's log stays short: {log}")
        check("\x1b" not in log and "\xff" not in log, "no raw bytes in the log")
    finally:
        fleet.close()
        broker.stop()


def test_broker_restart_last_will_and_refusals():
    fleet = Fleet()
    broker = Broker(fleet.root)
    try:
        broker.start()
        start_three(fleet, broker)
        broker.publish("qvusb/b/light/red/set", "pt2")
        wait_for(lambda: fleet.said("b"), 10, "b's command")

        # Without persistence the broker forgets every retained message: the
        # bridges must publish availability, discovery and state again.
        broker.stop()
        time.sleep(1.5)
        started = time.monotonic()
        broker.start()
        wait_for(lambda: online(broker, "abc"), RETRY_CAP + 5, "a, b and c back online")
        back = time.monotonic() - started
        print(f"all three back online {back:.1f} s after the broker restarted", flush=True)
        check(json.loads(broker.retained("qvusb/b/light/red/state")["qvusb/b/light/red/state"])
              == {"state": "ON", "effect": "pt2"}, "b's state published again")
        check_discovery(broker, {i: ["red", "yellow", "green"] for i in "ab"})

        # SIGKILL: the broker publishes the last will.
        fleet.daemons["c"].proc.kill()
        fleet.daemons["c"].proc.wait()
        wait_for(lambda: broker.retained("qvusb/c/availability").get("qvusb/c/availability")
                 == "offline", 10, "c's last will")
        # SIGTERM: a clean leave says offline itself.
        check(fleet.daemons["a"].stop() == 0, "a ends cleanly")
        check(broker.retained("qvusb/a/availability").get("qvusb/a/availability") == "offline",
              "a said offline")

        # b's password changes at the broker while b runs: b keeps trying,
        # without hammering the broker, and comes back once it matches again.
        broker.set_passwords({CONTROLLER[0]: CONTROLLER[1], "b": "changed"})
        broker.stop()
        broker.start()
        before = broker.connects()
        time.sleep(8)
        tries = broker.connects() - before
        check(fleet.daemons["b"].proc.poll() is None, "b keeps running")
        check(1 <= tries <= 5, f"b tried {tries} times in 8 s")
        check("refused" in fleet.log("b"), f"b says why: {fleet.log('b')}")
        check("b-secret" not in fleet.log("b"), "no password in the log")
        broker.set_passwords({CONTROLLER[0]: CONTROLLER[1], "b": "b-secret"})
        broker.stop()
        broker.start()
        wait_for(lambda: online(broker, "b"), RETRY_CAP + 5, "b back online")
    finally:
        fleet.close()
        broker.stop()


def test_wrong_credentials_at_start():
    fleet = Fleet()
    broker = Broker(fleet.root)
    try:
        broker.start()
        fleet.start_tower("a")
        cases = [("a", "wrong-password"), ("nobody", "x")]
        for user, password in cases:
            path = os.path.join(fleet.root, "bad.cred")
            with open(path, "w") as f:
                f.write(f"{user}\n{password}\n")
            os.chmod(path, 0o600)
            status, said = fleet.start_failing("a", "--mqtt", f"mqtt://127.0.0.1:{broker.port}",
                                               "--mqtt-id", "a", "--mqtt-credentials", path)
            check(status == 1, f"{user}: exit {status}: {said}")
            lines = said.strip().splitlines()
            check(len(lines) == 1 and "refused" in lines[0] and "credentials" in lines[0],
                  f"one clear line: {said}")
            check(password not in said, "no password in the error")
        # A credentials file others may read is refused before any connection.
        path = fleet.credentials("a")
        os.chmod(path, 0o644)
        status, said = fleet.start_failing("a", "--mqtt", f"mqtt://127.0.0.1:{broker.port}",
                                           "--mqtt-id", "a", "--mqtt-credentials", path)
        check(status == 1 and "chmod 600" in said, f"open file: {status} {said}")
        # Nor does a password ever go on the command line.
        status, said = fleet.start_failing("a", "--mqtt", "mqtt://a:a-secret@127.0.0.1")
        check(status == 2 and "a-secret" not in said, f"password in the URL: {status} {said}")
        check(fleet.said("a") == [], "the tower untouched")
    finally:
        fleet.close()
        broker.stop()


def make_ca(folder, name):
    """A CA, and a server certificate for the name localhost and a client
    certificate signed by it."""
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=folder)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            f"/CN={name} test CA", "-keyout", f"{name}-ca.key", "-out", f"{name}-ca.pem")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
            "-keyout", f"{name}-server.key", "-out", f"{name}-server.csr")
    with open(os.path.join(folder, "san.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost\n")
    openssl("x509", "-req", "-in", f"{name}-server.csr", "-CA", f"{name}-ca.pem", "-CAkey",
            f"{name}-ca.key", "-CAcreateserial", "-days", "2", "-extfile", "san.ext",
            "-out", f"{name}-server.pem")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=tower",
            "-keyout", f"{name}-client.key", "-out", f"{name}-client.csr")
    openssl("x509", "-req", "-in", f"{name}-client.csr", "-CA", f"{name}-ca.pem", "-CAkey",
            f"{name}-ca.key", "-CAcreateserial", "-days", "2", "-out", f"{name}-client.pem")
    for suffix in ("ca.key", "server.key"):
        os.chmod(os.path.join(folder, f"{name}-{suffix}"), 0o644)  # the broker reads them
    return {k: os.path.join(folder, f"{name}-{v}")
            for k, v in (("ca", "ca.pem"), ("cert", "server.pem"), ("key", "server.key"),
                         ("client_cert", "client.pem"), ("client_key", "client.key"))}


def test_tls_with_a_test_ca():
    if shutil.which("openssl") is None:
        raise Skip("openssl is not installed")
    fleet = Fleet()
    try:
        good = make_ca(fleet.root, "good")
        wrong = make_ca(fleet.root, "wrong")
        broker = Broker(fleet.root, tls=good)
        broker.client_args = lambda who=CONTROLLER: [
            "-h", "localhost", "-p", str(broker.port), "-u", who[0], "-P", who[1], "-q", "1",
            "--cafile", good["ca"], "--cert", good["client_cert"], "--key", good["client_key"]]
        # The broker asks every client for a certificate its CA signed.
        client = ("--mqtt-cert", good["client_cert"], "--mqtt-key", good["client_key"])
        broker.start()
        fleet.start_tower("a")
        fleet.start_daemon("a", f"mqtts://localhost:{broker.port}", "--mqtt-ca", good["ca"],
                           *client)
        wait_for(lambda: online(broker, "a"), 20, "a online over TLS")
        broker.publish("qvusb/a/light/red/set", "pt1")
        wait_for(lambda: fleet.said("a") == ["light unit=10 code=2"], 10, "a's command over TLS")

        cases = [
            ("a CA that did not sign the broker", f"mqtts://localhost:{broker.port}",
             wrong["ca"]),
            ("a name the certificate does not carry", f"mqtts://127.0.0.1:{broker.port}",
             good["ca"]),
        ]
        for what, url, ca in cases:
            status, said = fleet.start_failing("a", "--mqtt", url, "--mqtt-id", "b",
                                               "--mqtt-credentials", fleet.credentials("b"),
                                               "--mqtt-ca", ca, *client)
            check(status == 1 and "TLS" in said, f"{what}: {status} {said}")
        check("qvusb/b/availability" not in broker.retained("qvusb/+/availability"),
              "b never got in")
        broker.stop()
    finally:
        fleet.close()


if __name__ == "__main__":
    if shutil.which("mosquitto") is None or shutil.which("mosquitto_pub") is None:
        print("SKIP: mosquitto and mosquitto-clients are not installed")
        sys.exit(77)
    run([test_commands_states_and_discovery, test_bad_input_leaves_the_tower_alone,
         test_broker_restart_last_will_and_refusals, test_wrong_credentials_at_start,
         test_tls_with_a_test_ca])
