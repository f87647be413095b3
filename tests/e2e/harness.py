"""What every end-to-end driver shares: the program under test started and
stopped by its own handle, the checks, waiting, and the command line that
picks a case.

A driver elsewhere in tests/ puts this folder on sys.path from its own
location and imports what it needs.
"""

import argparse
import os
import signal
import struct
import subprocess
import sys
import time
import zlib

TITLE = "Quelvane Orv"
DEADLINE_S = 90

# The size rule of command arguments: the largest input a command takes is
# 64 MiB of bytes; the bridge admits it as base64 text with 1 MiB to spare.
IMAGE_LIMIT = 64 << 20
IMAGE_LIMIT_BASE64 = (IMAGE_LIMIT + 2) // 3 * 4
MAX_ARGS_BYTES = IMAGE_LIMIT_BASE64 + (1 << 20)


class App:
    """The application under test, stopped by its own handle on exit. Its
    standard error goes to <artifacts>/<name>-stderr.txt unless a stream is
    given."""

    def __init__(self, exe, artifacts=".", args=(), env=None, cwd=None, name="app", stderr=None):
        self.err_path = os.path.join(artifacts, name + "-stderr.txt")
        self._err = open(self.err_path, "wb") if stderr is None else None
        self.proc = subprocess.Popen([exe, *args], env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                                     stderr=self._err if stderr is None else stderr)

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=DEADLINE_S):
        """The exit status, or None when it is still running at the timeout."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stderr(self):
        if self._err is None:
            return ""
        if not self._err.closed:
            self._err.flush()
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.running():
            self.proc.kill()
            self.proc.wait()
        if self._err:
            self._err.close()


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def compare(results, expected, where):
    """Every expected key's outcome, (ok, value), against the page's
    {key: {ok, value}}; all differences in one failure."""
    problems = []
    for key, (ok, value) in expected.items():
        got = results.get(key)
        if got is None:
            problems.append("%s: %s: no result" % (where, key))
        elif got.get("ok") != ok or got.get("value") != value:
            problems.append("%s: %s: expected %s %r, got %s %r" % (
                where, key, "value" if ok else "error", value,
                "value" if got.get("ok") else "error", got.get("value")))
    check(not problems, "\n".join(problems))


def poll(condition, deadline):
    """condition()'s first true value, or None at the deadline."""
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return None


def wait_until(condition, deadline, what):
    value = poll(condition, deadline)
    if not value:
        raise AssertionError("timed out waiting for " + what)
    return value


def tiny_png(width, height, rgba):
    """A PNG of our own making (8-bit RGBA), so the expected pixels are known."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    rows = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def run_main(cases, add_arguments=None):
    """Runs the case named on the command line; the exit status for sys.exit.

    Every driver takes --app, --cert-dir, --port and --artifacts, and the
    helper programs --tool (x11_tool) and --x-keys (x_keys); add_arguments
    adds a driver's own."""
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(cases))
    parser.add_argument("--app", required=True)
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--artifacts", default=".")
    parser.add_argument("--tool", help="the window tool (x11_tool)")
    parser.add_argument("--x-keys", help="the key-typing tool (x_keys)")
    if add_arguments is not None:
        add_arguments(parser)
    # A stop request unwinds, so that the app started here is stopped too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    opts = parser.parse_args()
    os.makedirs(opts.artifacts, exist_ok=True)
    try:
        cases[opts.case](opts)
    except AssertionError as e:
        print("FAIL %s: %s" % (opts.case, e), file=sys.stderr)
        return 1
    print("ok %s" % opts.case)
    return 0
