"""The real qvusb-ctl on the recording device library: what it sends for each
command line, what it says, and how it ends.

  ctl_cli_test.py <qvusb-ctl> <recording library dir> <library dir without SLT_SetBuzEx>
"""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import check, run  # noqa: E402

CTL, RECORDING_DIR, NO_BUZZER_DIR = sys.argv[1], sys.argv[2], sys.argv[3]

OPEN, CLOSE, RESET = "SLT_Open()", "SLT_Close()", "SLT_Reset()"


def light(unit, code):
    return f"SLT_SetLight({unit}, {code})"


def buzzer(code, count=0, a=59, b=59):
    return f"SLT_SetBuzEx({code}, {count}, {a}, {b})"


class Result:
    def __init__(self, proc, calls):
        self.status = proc.returncode
        self.out = proc.stdout
        self.err = proc.stderr
        self.calls = calls

    def __repr__(self):
        return f"exit {self.status}, out {self.out!r}, err {self.err!r}, calls {self.calls}"


def ctl(*args, results=None, lib_dir=RECORDING_DIR, program=CTL):
    """Runs qvusb-ctl once; the recording library answers from `results`."""
    root = tempfile.mkdtemp(prefix="qv-ctl-")
    try:
        log = os.path.join(root, "calls.log")
        env = dict(os.environ, QV_RECORD_LOG=log, XDG_RUNTIME_DIR=root)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env = {k: v for k, v in env.items() if not k.startswith("QV_RESULTS_")}
        if lib_dir is None:
            env.pop("LD_LIBRARY_PATH", None)
        else:
            env["LD_LIBRARY_PATH"] = lib_dir
        for name, values in (results or {}).items():
            env["QV_RESULTS_" + name] = ",".join(str(v) for v in values)
        proc = subprocess.run([program, *args], env=env, capture_output=True, text=True,
                              timeout=60)
        calls = []
        if os.path.exists(log):
            with open(log) as f:
                calls = [line.strip() for line in f if line.strip()]
        return Result(proc, calls)
    finally:
        shutil.rmtree(root, ignore_errors=True)


# Each command line and the exact calls it makes, in order.
GRAMMAR = [
    ("light red pt1", [light(10, 2)]),
    ("light yellow steady", [light(11, 1)]),
    ("light green off", [light(12, 0)]),
    ("light blue pt2", [light(13, 3)]),
    ("light clear pt3", [light(14, 4)]),
    ("light r pt4", [light(10, 5)]),
    ("light y off", [light(11, 0)]),
    ("light g steady", [light(12, 1)]),
    ("light b pt1", [light(13, 2)]),
    ("light c pt4", [light(14, 5)]),
    ("buzzer off", [buzzer(0)]),
    ("buzzer continuous", [buzzer(1)]),
    ("buzzer pt1", [buzzer(2)]),
    ("buzzer pt2 --count 0", [buzzer(3, 0)]),
    ("buzzer pt3 --count 15", [buzzer(4, 15)]),
    ("buzzer pt4 --count=3", [buzzer(5, 3)]),
    ("buzzer pt1 --pitch-a 2349.3", [buzzer(2, 0, 26, 59)]),
    ("buzzer pt1 --pitch-a 2349.3Hz --pitch-b 1760", [buzzer(2, 0, 26, 21)]),
    ("buzzer pt1 --pitch-b 3520.0Hz", [buzzer(2, 0, 59, 33)]),
    ("buzzer pt1 --pitch-a 1864.70hz", [buzzer(2, 0, 22, 59)]),
    ("buzzer pt1 --pitch-a off --pitch-b OFF", [buzzer(2, 0, 20, 20)]),
    ("buzzer pt1 --pitch-a default --pitch-b Default", [buzzer(2, 0, 59, 59)]),
    ("buzzer continuous --pitch-b 3322.4 --count 7 --pitch-a 2093", [buzzer(1, 7, 24, 32)]),
    ("reset", [RESET]),
    ("status", []),
    ("status status", []),
    ("light red pt1 light red off", [light(10, 2), light(10, 0)]),
    ("reset light g steady status buzzer pt2 --count 1 light blue pt1",
     [RESET, light(12, 1), buzzer(3, 1), light(13, 2)]),
    ("--quiet light yellow pt3", [light(11, 4)]),
    ("-q buzzer off", [buzzer(0)]),
    # "--" ends the options wherever it stands.
    ("-- light red pt1", [light(10, 2)]),
    ("--quiet -- reset", [RESET]),
    ("light red -- pt1 reset", [light(10, 2), RESET]),
]


def test_each_command_line_makes_exactly_its_calls():
    for line, calls in GRAMMAR:
        r = ctl(*line.split())
        check(r.status == 0, f"{line}: {r}")
        check(r.calls == [OPEN, *calls, CLOSE], f"{line}: {r}")
        check(r.err == "", f"{line}: {r}")


def test_one_line_per_command_unless_quiet():
    cases = [
        ("light red pt1", "red: pt1\n"),
        ("light c steady light b off", "clear: steady\nblue: off\n"),
        ("buzzer pt2 --count 3", "buzzer: pt2, 3 times\n"),
        ("buzzer pt2 --count 1", "buzzer: pt2, 1 time\n"),
        ("buzzer continuous --pitch-a 2349.3 --pitch-b off",
         "buzzer: continuous, pitches 2349.3Hz / OFF\n"),
        ("buzzer off", "buzzer: off\n"),
        ("reset status", "reset: all off\nOnline\n"),
        ("--quiet light red pt1 buzzer pt1 reset", ""),
        ("--quiet status", ""),
    ]
    for line, out in cases:
        r = ctl(*line.split())
        check((r.status, r.out, r.err) == (0, out, ""), f"{line}: {r}")


# Mistakes anywhere on the line: exit 2, one line on stderr that names the bad
# word (or what is missing) and what was expected, and no device call at all.
USAGE_ERRORS = [
    ("", "expected status, light, buzzer or reset"),
    ("--quiet", "expected status, light, buzzer or reset"),
    ("blink", "'blink' is not a command"),
    ("--bogus status", "'--bogus'"),
    ("light", "UNIT missing"),
    ("light red", "PATTERN missing; expected a light pattern (off, steady, pt1"),
    ("light purple pt1", "'purple' is not a unit (red, yellow, green, blue, clear"),
    ("light R pt1", "'R' is not a unit"),
    ("light red blink", "'blink' is not a light pattern"),
    ("light red continuous", "'continuous' is not a light pattern"),
    ("light red pt5", "'pt5' is not a light pattern"),
    ("light red pt1 light", "UNIT missing"),
    ("light red pt1 extra", "'extra' is not a command"),
    ("light red pt1 --count 3", "unknown option '--count'"),
    ("buzzer", "PATTERN missing; expected a buzzer pattern (off, continuous, pt1"),
    ("buzzer steady", "'steady' is not a buzzer pattern"),
    ("buzzer pt1 --count 16", "'16' is not a count from 0 to 15"),
    ("buzzer pt1 --count -1", "'-1' is not a count from 0 to 15"),
    ("buzzer pt1 --count three", "'three' is not a count"),
    ("buzzer pt1 --count 1.5", "'1.5' is not a count"),
    ("buzzer pt1 --count", "--count: value missing"),
    ("buzzer pt1 --pitch-a 2349", "'2349' is not a pitch"),
    ("buzzer pt1 --pitch-b 440Hz", "'440Hz' is not a pitch"),
    ("buzzer pt1 --pitch-a Hz", "'Hz' is not a pitch"),
    ("buzzer pt1 --pitch-a 1e3", "'1e3' is not a pitch"),
    ("buzzer pt1 --pitch-a", "--pitch-a: value missing"),
    ("buzzer pt1 --volume 3", "unknown option '--volume'"),
    ("status now", "'now' is not a command"),
    ("light red pt1 --quiet", "'--quiet' goes before the first command"),
    ("reset all", "'all' is not a command"),
    # Each option once; the flags take no value; "off" takes no options.
    ("buzzer pt1 --count 2 --count 5", "buzzer: --count given more than once"),
    ("buzzer pt1 --pitch-a off --pitch-b off --pitch-a 1760", "--pitch-a given more than once"),
    ("buzzer off --count 5", "buzzer: off takes no --count, --pitch-a or --pitch-b"),
    ("buzzer off --pitch-b 1760", "off takes no"),
    ("--quiet=0 status", "--quiet takes no value: '--quiet=0'"),
    ("--quiet=bogus status", "--quiet takes no value"),
    ("--version=0 status", "--version takes no value"),
    ("--help=x", "--help takes no value"),
    ("buzzer --help=x", "--help takes no value"),
    ("light red -- --count 3", "'--count' comes after '--', which ends the options"),
    ("-- --quiet status", "'--quiet' comes after '--'"),
    # A mistake late on the line stops the commands before it too.
    ("light red pt1 buzzer pt1 --count 99", "'99' is not a count"),
]


def test_usage_errors_make_no_device_call():
    for line, expected in USAGE_ERRORS:
        r = ctl(*line.split())
        check(r.status == 2, f"{line!r}: {r}")
        check(r.calls == [], f"{line!r}: {r}")
        check(r.out == "", f"{line!r}: {r}")
        check(r.err.startswith("qvusb-ctl: ") and r.err.count("\n") == 1, f"{line!r}: {r}")
        check(expected in r.err, f"{line!r}: wanted {expected!r}; {r}")


def test_control_characters_are_shown_escaped_on_one_line():
    cases = [
        (["light", "\x1b[2J", "pt1"], "'\\x1b[2J' is not a unit"),
        (["light", "red", "p\nt1"], "'p\\nt1' is not a light pattern"),
        (["buzzer", "pt1", "--count", "1\t"], "'1\\t' is not a count"),
        # C1 controls and bytes that are no UTF-8 are escaped; letters are not.
        (["light", "\u009b2J", "pt1"], "'\\xc2\\x9b2J' is not a unit"),
        (["light", "rød", "pt1"], "'rød' is not a unit"),
    ]
    for args, expected in cases:
        r = ctl(*args)
        check(r.status == 2 and r.calls == [] and r.out == "", f"{args!r}: {r}")
        check(r.err.count("\n") == 1 and expected in r.err, f"{args!r}: wanted {expected!r}; {r}")
        check(not any(ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f for c in r.err[:-1]), f"{args!r}: {r}")
    # Bytes that are no UTF-8 at all.
    proc = subprocess.run([CTL, "light", b"\xff\xfe", "pt1"], capture_output=True,
                          env=dict(os.environ, LD_LIBRARY_PATH=RECORDING_DIR), timeout=60)
    check(proc.returncode == 2 and b"'\\xff\\xfe' is not a unit" in proc.stderr, repr(proc))


def test_help_and_version_to_a_failing_stdout_fail():
    for args in (["--help"], ["--version"]):
        for target, reason in (("/dev/full", b"No space left on device"), (None, b"Bad file")):
            out = open(target, "wb") if target else subprocess.DEVNULL
            # A closed stdout: the child's descriptor 1 is shut before exec.
            preexec = None if target else (lambda: os.close(1))
            proc = subprocess.run([CTL, *args], stdout=out, stderr=subprocess.PIPE,
                                  preexec_fn=preexec, timeout=60)
            if target:
                out.close()
            check(proc.returncode == 1, f"{args} > {target}: {proc}")
            check(proc.stderr.startswith(b"qvusb-ctl: stdout: ") and reason in proc.stderr,
                  f"{args} > {target}: {proc}")


def test_help_and_version_need_no_library():
    r = ctl("--version", lib_dir=None, program=copy_alone())
    check((r.status, r.out, r.err) == (0, "qvusb-ctl 1.0.0\n", ""), repr(r))
    for args in (["--help"], ["-h"], ["buzzer", "--help"]):
        r = ctl(*args, lib_dir=None, program=copy_alone())
        check(r.status == 0 and r.err == "", f"{args}: {r}")
        check("Usage: qvusb-ctl" in r.out, f"{args}: {r}")
    r = ctl("--help")
    for word in ("status", "light UNIT PATTERN", "--count N", "--pitch-a P", "reset", "--quiet",
                 "--version"):
        check(word in r.out, f"--help lacks {word!r}: {r.out}")
    check(r.calls == [], repr(r))


# Device results: the retry after a failed call, what is said, what is closed.
DEVICE_RESULTS = [
    # (command line, results, exit, stdout, stderr part, calls)
    ("light red pt1", {"Open": [-1]}, 1, "",
     "qvusb-ctl: light red pt1: no tower found (Undetected)", [OPEN]),
    ("light red pt1", {"Open": [-2]}, 1, "",
     "qvusb-ctl: light red pt1: the tower is in use by another program (Busy)", [OPEN]),
    ("reset", {"Open": [-9]}, 1, "", "qvusb-ctl: reset: device error -9", [OPEN]),
    # A failed status gives its word on stdout and its reason on stderr.
    ("status", {"Open": [-1]}, 1, "Undetected\n", "qvusb-ctl: status: no tower found", [OPEN]),
    ("status", {"Open": [-2]}, 1, "Busy\n", "status: the tower is in use by another program",
     [OPEN]),
    ("status", {"Open": [-9]}, 1, "ERROR\n", "qvusb-ctl: status: device error -9\n", [OPEN]),
    ("--quiet status", {"Open": [-2]}, 1, "Busy\n", "qvusb-ctl: status: the tower is in use",
     [OPEN]),
    ("status light red pt1", {"Open": [-1]}, 1, "Undetected\n", "status: no tower found",
     [OPEN]),
    # A failed call is repeated once after reopening; a good repeat is success.
    ("light red pt1", {"SetLight": [-7]}, 0, "red: pt1\n", "",
     [OPEN, light(10, 2), OPEN, light(10, 2), CLOSE]),
    ("buzzer pt1 --count 3", {"SetBuzEx": [-5, 0]}, 0, "buzzer: pt1, 3 times\n", "",
     [OPEN, buzzer(2, 3), OPEN, buzzer(2, 3), CLOSE]),
    ("reset", {"Reset": [-7]}, 0, "reset: all off\n", "", [OPEN, RESET, OPEN, RESET, CLOSE]),
    # A failed repeat stops the run there, closes, and says why.
    ("light red pt1 light green steady", {"SetLight": [-7, -6]}, 1, "",
     "qvusb-ctl: light red pt1: device error -6",
     [OPEN, light(10, 2), OPEN, light(10, 2), CLOSE]),
    ("light red pt1 light green steady", {"SetLight": [0, -7, -7]}, 1, "red: pt1\n",
     "qvusb-ctl: light green steady: device error -7 (the tower went away)\n",
     [OPEN, light(10, 2), light(12, 1), OPEN, light(12, 1), CLOSE]),
    ("buzzer pt2 --count 15 --pitch-a 1760", {"SetBuzEx": [-7, -7]}, 1, "",
     "qvusb-ctl: buzzer pt2 --count 15 --pitch-a 1760.0Hz: device error -7",
     [OPEN, buzzer(3, 15, 21), OPEN, buzzer(3, 15, 21), CLOSE]),
    ("buzzer pt1 --pitch-b 1760", {"SetBuzEx": [-7, -7]}, 1, "",
     "qvusb-ctl: buzzer pt1 --pitch-b 1760.0Hz: device error -7",
     [OPEN, buzzer(2, 0, 59, 21), OPEN, buzzer(2, 0, 59, 21), CLOSE]),
    ("reset", {"Reset": [-3, -3]}, 1, "",
     "qvusb-ctl: reset: device error -3 (the connection to the tower failed)\n",
     [OPEN, RESET, OPEN, RESET, CLOSE]),
    # When the reopen fails, its status is the reason.
    ("light blue pt4", {"SetLight": [-7, -4], "Open": [0, -2]}, 1, "",
     "qvusb-ctl: light blue pt4: the tower is in use by another program (Busy)",
     [OPEN, light(13, 5), OPEN, light(13, 5), CLOSE]),
    ("reset status", {"Reset": [-7, -4], "Open": [0, -1]}, 1, "",
     "qvusb-ctl: reset: no tower found (Undetected)", [OPEN, RESET, OPEN, RESET, CLOSE]),
    # Failures are said even when quiet.
    ("--quiet light red pt1", {"SetLight": [-7, -7]}, 1, "",
     "qvusb-ctl: light red pt1: device error -7",
     [OPEN, light(10, 2), OPEN, light(10, 2), CLOSE]),
]


def test_device_results_retry_stop_and_explain():
    for line, results, status, out, err, calls in DEVICE_RESULTS:
        r = ctl(*line.split(), results=results)
        what = f"{line} with {results}: {r}"
        check(r.status == status, what)
        check(r.out == out, what)
        check(err in r.err and r.err.count("\n") == (1 if err else 0), what)
        check(r.calls == calls, what)


def copy_alone():
    """qvusb-ctl copied where its RUNPATH leads nowhere."""
    folder = tempfile.mkdtemp(prefix="qv-ctl-alone-")
    atexit.register(shutil.rmtree, folder, True)
    os.makedirs(os.path.join(folder, "bin"))
    program = os.path.join(folder, "bin", "qvusb-ctl")
    shutil.copy2(CTL, program)
    return program


def test_a_missing_library_or_function_is_an_installation_error():
    r = ctl("light", "red", "pt1", lib_dir=None, program=copy_alone())
    check(r.status == 1 and r.out == "", repr(r))
    check("libUSB_ZEM_Tower.so" in r.err and "cannot be loaded" in r.err, repr(r))
    check("No such file" in r.err and r.err.count("\n") == 1, repr(r))
    r = ctl("status", lib_dir=NO_BUZZER_DIR)
    check(r.status == 1 and r.out == "", repr(r))
    for part in ("libUSB_ZEM_Tower.so", "SLT_SetBuzEx", "undefined symbol"):
        check(part in r.err, f"wanted {part!r}: {r}")


run([
    test_each_command_line_makes_exactly_its_calls,
    test_one_line_per_command_unless_quiet,
    test_usage_errors_make_no_device_call,
    test_control_characters_are_shown_escaped_on_one_line,
    test_help_and_version_to_a_failing_stdout_fail,
    test_help_and_version_need_no_library,
    test_device_results_retry_stop_and_explain,
    test_a_missing_library_or_function_is_an_installation_error,
])
