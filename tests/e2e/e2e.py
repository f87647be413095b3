#!/usr/bin/python3
"""End-to-end cases for the application, run under tests/e2e/with-display.

    e2e.py <case> --app <exe> [--bad-app <exe>] [--tool <x11_tool>]
                  [--cert-dir <dir>] [--port <n>] [--artifacts <dir>]

Every process this script starts is stopped by its own handle; nothing else.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture_server import FixtureServer, make_certificate  # noqa: E402
from harness import DEADLINE_S, TITLE, App, check, compare, run_main, wait_until  # noqa: E402

PAGE_RGB = (31, 122, 77)

# How a page reaches the bridge; the page waits for it to appear.
BRIDGE_JS = "window.__SHELL__ && window.__SHELL__.invoke"

PAGE_SCRIPT = r"""
const keys = %(keys)s;
function bridge() { return %(bridge)s; }
async function waitForBridge() {
  for (let i = 0; i < 600 && !bridge(); i++) await new Promise(r => setTimeout(r, 50));
  return bridge();
}
function text(e) {
  if (typeof e === "string") return e;
  if (e && typeof e.message === "string") return e.message;
  return JSON.stringify(e);
}
async function main() {
  const invoke = await waitForBridge();
  const results = {};
  if (!invoke) {
    results["(bridge)"] = {ok: false, value: "no bridge on this page"};
  } else {
    for (const key of keys) {
      try { results[key] = {ok: true, value: await invoke(key, {})}; }
      catch (e) { results[key] = {ok: false, value: text(e)}; }
    }
  }
  await fetch("/report", {method: "POST", body: JSON.stringify({page: location.href, results})});
}
main();
"""

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>fixture</title>
<style>html, body { margin: 0; height: 100%%; background: rgb(%(rgb)s); }
iframe { position: absolute; left: 0; top: 0; width: 200px; height: 100px; border: 0; }</style>
</head><body>%(frame)s<script>%(script)s</script></body></html>
"""

# What the application's own page gets back.
OWN_PAGE_EXPECTED = {
    "plugin:app|name": (True, "Quelvane Orv"),
    "plugin:app|version": (True, "0.1.0"),
    "plugin:app|bundle_type": (True, "nsis"),
    "plugin:window|close": (False, "Command plugin:window|close not allowed by ACL"),
    "hello": (False, "Command hello not found"),
    "plugin:tray|new": (False, "plugin tray not found"),
    "plugin:window|activity_name": (False, "Command activity_name not found"),
}

# A page of another origin inside the window: nothing is granted to it.
REMOTE_FRAME_EXPECTED = {
    "plugin:app|name": (False, "Command plugin:app|name not allowed by ACL"),
    "plugin:app|version": (False, "Command plugin:app|version not allowed by ACL"),
    "hello": (False, "Command hello not allowed by ACL"),
}

CONTEXT_FAILURE = re.compile(
    r"thread 'create generated context' stopped at src\\lib:14:14:\n"
    r"called `Result::unwrap\(\)` on an `Err` value: [^\n]+\n"
    r"the generated context failed during its creation\n")


def page(keys, frame_origin=None, rgb=PAGE_RGB):
    import json
    frame = ""
    if frame_origin:
        frame = '<iframe src="%s/frame"></iframe>' % frame_origin
    script = PAGE_SCRIPT % {"keys": json.dumps(list(keys)), "bridge": BRIDGE_JS}
    return PAGE % {"rgb": ", ".join(map(str, rgb)), "frame": frame, "script": script}


def tool(opts, *args):
    return subprocess.run([opts.tool, *args], capture_output=True, text=True)


def case_bridge(opts):
    cert, key = make_certificate(opts.cert_dir)
    with FixtureServer(cert, key) as frame_server, FixtureServer(cert, key, opts.port) as server:
        server.pages["/admin"] = page(OWN_PAGE_EXPECTED.keys(), frame_origin=frame_server.origin)
        frame_server.pages["/frame"] = page(REMOTE_FRAME_EXPECTED.keys(), rgb=(200, 40, 40))
        # Arguments change nothing: the program reads none.
        args = ["--unknown-option", "two words", "", "-x"]
        with App(opts.app, opts.artifacts, args=args) as app:
            deadline = time.monotonic() + DEADLINE_S
            report = server.wait_for_report(deadline, app.running)
            check(report is not None, "no report from the page; app stderr:\n" + app.stderr())
            compare(report["results"], OWN_PAGE_EXPECTED, "own page")
            frame_report = frame_server.wait_for_report(deadline, app.running)
            check(frame_report is not None, "no report from the frame; app stderr:\n" + app.stderr())
            compare(frame_report["results"], REMOTE_FRAME_EXPECTED, "remote frame")

            # The window has its configured size and shows the page: the
            # colour it paints, in the middle.
            shot = os.path.join(opts.artifacts, "window.png")
            expected = "1440x900 %d %d %d" % PAGE_RGB

            def painted():
                out = tool(opts, "pixel", TITLE, shot)
                return out.returncode == 0 and out.stdout.strip() == expected
            wait_until(painted, deadline, "a window of size and centre colour %s (see %s)" % (expected, shot))

            check(tool(opts, "close", TITLE).returncode == 0, "no window to close")
            rc = app.wait()
            left = tool(opts, "find", TITLE).returncode == 0
            check(rc == 0, "closing the window: exit status %r, window %s, stderr:\n%s" % (
                rc, "still there" if left else "gone", app.stderr()))


def case_no_display(opts):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    with App(opts.app, opts.artifacts, env=env) as app:
        rc = app.wait()
        err = app.stderr()
        check(rc == 101, "exit status %r, stderr:\n%s" % (rc, err))
        prefix = "thread 'main' stopped at src\\lib:15:10:\nerror while running application: "
        check(err.startswith(prefix) and err.endswith("\n"), "stderr:\n" + err)


def case_data_folder(opts):
    # A data home below a regular file can never be created.
    blocker = os.path.join(opts.artifacts, "not-a-folder")
    with open(blocker, "w") as f:
        f.write("a file\n")
    data_home = os.path.join(blocker, "data")
    env = dict(os.environ, XDG_DATA_HOME=data_home)
    with App(opts.app, opts.artifacts, env=env) as app:
        rc = app.wait()
        err = app.stderr()
        check(rc == 101, "exit status %r, stderr:\n%s" % (rc, err))
        check("Failed to setup app: " in err and data_home in err, "stderr:\n" + err)
        check(tool(opts, "find", TITLE).returncode == 1, "a window was left on screen")


def case_context_failure(opts):
    with App(opts.bad_app, opts.artifacts) as app:
        rc = app.wait()
        err = app.stderr()
        check(rc == 101, "exit status %r, stderr:\n%s" % (rc, err))
        # Exactly the thread's report and run's line: no window was attempted.
        check(CONTEXT_FAILURE.fullmatch(err), "stderr:\n" + err)

    # Without a stream, or with one that is a broken pipe, the status stays 101.
    read_end, write_end = os.pipe()
    os.close(read_end)
    for name, stream in (("closed stream", None), ("broken pipe", write_end)):
        def no_stderr():
            os.close(2)
        if stream is None:
            proc = subprocess.Popen([opts.bad_app], stdout=subprocess.DEVNULL, preexec_fn=no_stderr)
        else:
            proc = subprocess.Popen([opts.bad_app], stdout=subprocess.DEVNULL, stderr=stream)
        try:
            rc = proc.wait(DEADLINE_S)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        check(rc == 101, "%s: exit status %r" % (name, rc))
    os.close(write_end)


THREAD_REFUSED = (
    "thread 'main' stopped at src\\lib:14:14:\n"
    "unable to create thread with 8MiB stack: Os { code: 11, kind: WouldBlock, "
    "message: \"Resource temporarily unavailable\" }\n")


def case_thread_refused(opts):
    """An address-space cap that leaves room for the program but not for the
    context thread's 8 MiB stack. Where that cap lies depends on the libraries
    loaded, so it is searched for: below it the program cannot even load,
    above it the context thread runs (and, in the build with the malformed
    address, reports its own failure)."""
    def attempt(cap):
        proc = subprocess.run(["prlimit", "--as=%d" % cap, opts.bad_app], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=DEADLINE_S)
        return proc.returncode, proc.stderr.decode("utf-8", "replace")

    low, high = 64 << 20, 16 << 30
    rc, err = attempt(high)
    check("thread 'create generated context'" in err, "no context thread even at %d bytes: %r" % (high, err))
    while high - low > (256 << 10):
        cap = (low + high) // 2
        rc, err = attempt(cap)
        if "unable to create thread" in err:
            check(rc == 101 and err == THREAD_REFUSED, "cap %d: exit status %r, stderr:\n%s" % (cap, rc, err))
            return
        if "thread 'create generated context'" in err:
            high = cap
        else:
            low = cap
    raise AssertionError("no cap between %d and %d refuses only the thread" % (low, high))


CASES = {
    "bridge": case_bridge,
    "no-display": case_no_display,
    "data-folder": case_data_folder,
    "context-failure": case_context_failure,
    "thread-refused": case_thread_refused,
}


def main():
    def own_arguments(parser):
        parser.add_argument("--bad-app", help="the build whose frontend address does not parse")
    return run_main(CASES, own_arguments)


if __name__ == "__main__":
    sys.exit(main())
