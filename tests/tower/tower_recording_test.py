"""The virtual tower's --audio-out file, read as raw bytes, with qvusb-ctl
sending the commands: the buzzer keeps to what it was told after qvusb-ctl has
gone, and the header tells the truth after a clean end, a failed write and a
kill.

  tower_recording_test.py <qvusb-virtual-tower> <qvusb-ctl> <bundled lib dir> <sanitized>
"""

import array
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

TOWER, CTL, BUNDLED_LIB_DIR, SANITIZED = sys.argv[1:5]
RATE = 48000
MS = RATE // 1000
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message, flush=True)


class Tower:
    """A tower on no display that records into a scratch folder, optionally
    under a file size limit (what `ulimit -f` sets)."""

    def __init__(self, file_limit=None):
        self.root = tempfile.mkdtemp(prefix="qv-recording-")
        runtime = os.path.join(self.root, "run")
        os.makedirs(runtime, mode=0o700)
        self.wav = os.path.join(self.root, "buzzer.wav")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.root, "config"))
        self.env.pop("LD_LIBRARY_PATH", None)
        if SANITIZED in ("1", "ON", "TRUE"):
            # AddressSanitizer's dlopen wrapper hides the program's RUNPATH.
            self.env["LD_LIBRARY_PATH"] = BUNDLED_LIB_DIR

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE,
                               (file_limit, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

        self.proc = subprocess.Popen(
            [TOWER, "-platform", "offscreen", "--log", "--audio-out", self.wav], env=self.env,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            preexec_fn=limit if file_limit else None)
        line = self.proc.stdout.readline()
        if not line.startswith("listening "):
            self.close()
            raise RuntimeError(f"the tower did not listen: {line!r}")

    def ctl(self, *args):
        r = subprocess.run([CTL, *args], env=self.env, capture_output=True, text=True, timeout=60)
        check(r.returncode == 0, f"qvusb-ctl {' '.join(args)}: {r}")

    def stop(self, how=signal.SIGTERM):
        """Ends the tower; its exit status, stderr and the --log lines after
        the first."""
        self.proc.send_signal(how)
        out, err = self.proc.communicate(timeout=30)
        return self.proc.returncode, err, out.splitlines()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()
        shutil.rmtree(self.root, ignore_errors=True)


def read_wav(path):
    """The header's fields straight from the bytes, the file's size and the
    samples the header counts."""
    with open(path, "rb") as f:
        raw = f.read()
    names = ("riff", "riff_size", "wave", "fmt", "fmt_size", "format", "channels", "rate",
             "byte_rate", "block_align", "bits", "data", "data_size")
    h = dict(zip(names, struct.unpack("<4sI4s4sIHHIIHH4sI", raw[:44])))
    samples = array.array("h", raw[44:44 + h["data_size"]])
    if sys.byteorder == "big":
        samples.byteswap()
    return h, len(raw), samples


def check_format(h, what):
    want = {"riff": b"RIFF", "wave": b"WAVE", "fmt": b"fmt ", "fmt_size": 16, "format": 1,
            "channels": 1, "rate": 48000, "byte_rate": 96000, "block_align": 2, "bits": 16,
            "data": b"data"}
    got = {k: h[k] for k in want}
    check(got == want, f"{what}: header fields {got}")


def check_sizes(h, size, what):
    check(h["riff_size"] == size - 8 and h["data_size"] == size - 44,
          f"{what}: RIFF size {h['riff_size']}, data size {h['data_size']}, file size {size}")


def sounding_ms(samples):
    """For each millisecond of the recording, whether any sample in it sounds."""
    return [any(samples[i:i + MS]) for i in range(0, len(samples) - MS + 1, MS)]


def onset(on):
    return on.index(True) if True in on else None


def test_a_counted_buzz_plays_out_after_ctl_has_gone():
    tower = Tower()
    try:
        tower.ctl("buzzer", "pt1", "--count", "3")  # its connection ends with it
        time.sleep(4.0)
        status, err, _ = tower.stop()
        check(status == 0, f"exit status {status}, stderr {err!r}")
        h, size, samples = read_wav(tower.wav)
        check_format(h, "counted buzz")
        check_sizes(h, size, "counted buzz")
        on = sounding_ms(samples)
        start = onset(on)
        check(start is not None, "nothing sounded")
        if start is None:
            return
        # pt1: 500 ms of tone each second, three times, then silence (a
        # fade of 3 ms lies after each tone's end).
        for k in range(3):
            tone = on[start + 1000 * k + 1:start + 1000 * k + 500]
            pause = on[start + 1000 * k + 505:start + 1000 * k + 1000]
            check(all(tone) and not any(pause),
                  f"cycle {k + 1}: {sum(tone)} of 499 ms sound, {sum(pause)} of 495 ms of the "
                  f"pause sound")
        check(not any(on[start + 2505:]) and len(on) > start + 3500,
              f"after the third cycle {sum(on[start + 2505:])} ms sound, "
              f"{len(on) - start} ms recorded")
    finally:
        tower.close()


def test_a_continuous_buzz_still_sounds_ten_seconds_later():
    tower = Tower()
    try:
        tower.ctl("buzzer", "continuous")
        time.sleep(10.5)
        tower.ctl("buzzer", "off")
        status, err, log = tower.stop()
        check(status == 0, f"exit status {status}, stderr {err!r}")
        # What the window shows follows the same state: nothing changed
        # between the two runs of qvusb-ctl.
        said = [line for line in log if not line.startswith("client ")]
        check(said == ["buzzer code=1 count=0 pitchA=59 pitchB=59",
                       "buzzer code=0 count=0 pitchA=59 pitchB=59"], f"the tower's log: {log}")
        h, size, samples = read_wav(tower.wav)
        check_sizes(h, size, "continuous buzz")
        on = sounding_ms(samples)
        start = onset(on)
        heard = sum(on[start + 1:start + 10_300]) if start is not None else 0
        check(heard == 10_299, f"the tone from its start: {heard} of 10299 ms sound")
    finally:
        tower.close()


def test_a_file_size_limit_ends_the_recording_truthfully():
    # About 4 s of sound: room for the tone to begin even when a busy machine
    # starts qvusb-ctl slowly.
    limit = 400_000
    tower = Tower(file_limit=limit)
    try:
        tower.ctl("buzzer", "continuous")
        deadline = time.monotonic() + 30
        while os.path.getsize(tower.wav) < limit and time.monotonic() < deadline:
            time.sleep(0.05)
        tower.ctl("buzzer", "off")  # the tower serves on
        status, err, _ = tower.stop()
        check(status == 1, f"exit status {status} after losing sound")
        # Qt's offscreen platform has its own say on stderr.
        lines = [line for line in err.splitlines() if line.startswith("qvusb-virtual-tower: ")]
        check(len(lines) == 1 and tower.wav in lines[0] and "File too large" in lines[0],
              f"one line naming the file and the reason: {err!r}")
        h, size, samples = read_wav(tower.wav)
        check_format(h, "under a file size limit")
        check(size == limit, f"file size {size}, limit {limit}")
        check_sizes(h, size, "under a file size limit")
        check(any(samples), "none of the tone that fitted was kept")
    finally:
        tower.close()


def test_after_a_kill_the_header_counts_nearly_all_that_was_written():
    tower = Tower()
    try:
        tower.ctl("buzzer", "continuous")
        time.sleep(2.5)
        status, _, _ = tower.stop(signal.SIGKILL)
        check(status == -signal.SIGKILL, f"exit status {status}")
        h, size, _ = read_wav(tower.wav)
        check_format(h, "after a kill")
        written = size - 44
        check(written >= 2 * 96_000, f"only {written} bytes of sound written")
        # The header lags the samples by less than a second, and never
        # claims more than there is.
        check(written - 96_000 <= h["data_size"] <= written and
              h["riff_size"] == h["data_size"] + 36,
              f"after a kill: data size {h['data_size']}, RIFF size {h['riff_size']}, "
              f"{written} bytes of sound in the file")
    finally:
        tower.close()


for test in (test_a_counted_buzz_plays_out_after_ctl_has_gone,
             test_a_continuous_buzz_still_sounds_ten_seconds_later,
             test_a_file_size_limit_ends_the_recording_truthfully,
             test_after_a_kill_the_header_counts_nearly_all_that_was_written):
    before = len(failures)
    test()
    print("PASS" if len(failures) == before else "FAIL", test.__name__, flush=True)
print(f"{len(failures)} failures", flush=True)
sys.exit(1 if failures else 0)
