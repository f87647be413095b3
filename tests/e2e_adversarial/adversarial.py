#!/usr/bin/python3
"""Hostile pages, faults and floods against the real program, run under
tests/e2e/with-display (an X server and session bus of the test's own).

    adversarial.py <case> --app <exe> --untrusted-app <exe> --tool <x11_tool>
                   --x-keys <exe> --cert-dir <dir> --port <n> --artifacts <dir>

Every process this script starts is stopped by its own handle; the web
process it kills is found as a descendant of the app it started.
"""

import json
import os
import re
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
from harness import DEADLINE_S, MAX_ARGS_BYTES, TITLE, App, check, poll, run_main  # noqa: E402
from servers import Server, make_certificate  # noqa: E402

NAME = (True, "Quelvane Orv")


def refused(key):
    return (False, "Command %s not allowed by ACL" % key)


# Shared by every page: CFG (values from the test), the bridge of a window,
# one call as {ok, value}, and a POST to the app's server that any origin
# may make (no-cors: the page reads nothing back).
COMMON = r"""
function bridgeOf(w) { try { return w.__SHELL__ && w.__SHELL__.invoke; } catch (e) { return null; } }
async function waitFor(f, tries = 600) {
  for (let i = 0; i < tries; i++) { const v = f(); if (v) return v; await new Promise(r => setTimeout(r, 50)); }
  return f();
}
function text(e) { return typeof e === "string" ? e : (e && typeof e.message === "string") ? e.message : JSON.stringify(e); }
async function attempt(invoke, key, args) {
  if (!invoke) return {ok: false, value: "no bridge"};
  try { return {ok: true, value: await invoke(key, args || {})}; } catch (e) { return {ok: false, value: text(e)}; }
}
async function post(path, body) {
  await fetch(CFG.main + path, {method: "POST", mode: "no-cors", body: JSON.stringify(body)});
}
function loaded(w) { return new Promise(r => w.addEventListener("load", r, {once: true})); }
"""


def html(cfg, script, body=""):
    return ("<!doctype html><html><head><meta charset=\"utf-8\"><title>fixture</title></head><body>%s"
            "<script>const CFG = %s;%s\n(async () => {\n%s\n})();</script></body></html>") % (
        body, json.dumps(cfg), COMMON, script)


# A page that calls the given keys through its own bridge and posts the
# results to `path` on the app's server.
def calling_page(cfg, path, keys, prelude=""):
    script = """%s
const invoke = await waitFor(() => bridgeOf(window));
const results = {};
for (const key of %s) results[key] = await attempt(invoke, key);
await post(%s, {page: location.href, results});""" % (prelude, json.dumps(keys), json.dumps(path))
    return html(cfg, script)


CHILD_REFUSED = (False, [refused("plugin:app|name")[1], "the calling document is gone"])


def compare(results, expected, where):
    """As harness.compare, except that a list of values names outcomes any
    of which passes (where a race between page and program decides)."""
    problems = []
    for key, (ok, value) in expected.items():
        got = (results or {}).get(key)
        allowed = value if isinstance(value, list) else [value]
        if got is None or got.get("ok") != ok or got.get("value") not in allowed:
            problems.append("%s: %s: expected %s %r, got %r" % (where, key, "value" if ok else "error", value, got))
    check(not problems, "\n".join(problems))


def descendants(pid):
    """PIDs below pid, with their command names, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        state, ppid = stat[stat.rindex(")") + 2:].split()[:2]
        if state != "Z":  # a killed process not yet reaped is gone
            children.setdefault(int(ppid), []).append((int(entry), comm))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child[0])
    return found


def web_processes(pid):
    return [p for p, comm in descendants(pid) if comm.startswith("WebKitWebProces")]


def pss_kib(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    raise AssertionError("no Pss for %d" % pid)


def env_strict():
    # A critical warning anywhere in the UI process ends it.
    return dict(os.environ, G_DEBUG="fatal-criticals")


def no_warnings(app):
    err = app.stderr()
    check(not re.search(r"CRITICAL|WARNING|ERROR|Sanitizer", err), "warnings in stderr:\n" + err)


def frontend_cert(opts):
    # The certificate the e2e build trusts for the frontend host.
    return make_certificate(opts.cert_dir, "cert")


# ---------------------------------------------------------------------------

def case_frames(opts):
    cert, key = frontend_cert(opts)
    with Server(cert, key) as other, Server(cert, key, opts.port) as main:
        cfg = {"main": main.origin, "other": other.origin}
        p = main.port
        frames = {
            "same": ("/admin/same", NAME),
            "port": (other.origin + "/frame", refused("plugin:app|name")),
            "sandboxed": ("/admin/sandboxed", refused("plugin:app|name")),
            "csp-sandbox": ("/admin/csp", refused("plugin:app|name")),
            "userinfo": ("https://user:pw@127.0.0.1:%d/admin/userinfo" % p, NAME),
            # The same address: a dotted-decimal host may end in a dot.
            "dot": ("https://127.0.0.1.:%d/admin/dot" % p, NAME),
        }
        for name in ("same", "userinfo", "dot"):
            main.pages[frames[name][0].split(str(p), 1)[-1]] = calling_page(cfg, "/report-" + name, ["plugin:app|name"])
        other.pages["/frame"] = calling_page(cfg, "/report-port", ["plugin:app|name", "hello"])
        # An opaque document that also dresses itself up as the app's origin
        # in the page's own world.
        disguise = 'try { Object.defineProperty(self, "origin", {value: CFG.main}); } catch (e) {}'
        main.pages["/admin/sandboxed"] = calling_page(cfg, "/report-sandboxed", ["plugin:app|name", "hello"],
                                                      disguise)
        main.pages["/admin/csp"] = (calling_page(cfg, "/report-csp-sandbox", ["plugin:app|name"], disguise),
                                    {"Content-Security-Policy": "sandbox allow-scripts"})
        main.pages["/admin/kept"] = html(cfg, "")
        main.pages["/admin/kept-next"] = html(cfg, "")
        main.pages["/admin/kept-sandboxed"] = (html(cfg, ""), {"Content-Security-Policy": "sandbox allow-scripts"})
        main.pages["/admin/kept-scriptless"] = (html(cfg, ""), {"Content-Security-Policy": "sandbox"})
        other.pages["/elsewhere"] = html(cfg, "")
        iframes = "".join('<iframe %ssrc="%s"></iframe>' % ('sandbox="allow-scripts" ' if n == "sandboxed" else "", src)
                          for n, (src, _) in frames.items())
        iframes += '<iframe id="kept" src="/admin/kept"></iframe><iframe id="srcdoc" srcdoc="<p>child</p>"></iframe>'
        top = r"""
const invoke = await waitFor(() => bridgeOf(window));
const results = {own: await attempt(invoke, "plugin:app|name")};
// Children that share this document's origin but have no address of their own.
const blank = document.createElement("iframe");
document.body.append(blank);
results.blank = await attempt(await waitFor(() => bridgeOf(blank.contentWindow)), "plugin:app|name");
const srcdoc = document.getElementById("srcdoc");
results.srcdoc = await attempt(await waitFor(() => bridgeOf(srcdoc.contentWindow)), "plugin:app|name");
// A function kept from a document speaks for that document alone: not for
// the next page of the app its frame shows, nor for pages of it served
// sandboxed (an opaque origin at the app's address), with and without
// scripts, nor for a page elsewhere.
const kept = document.getElementById("kept");
await waitFor(() => { try { return kept.contentWindow.location.pathname === "/admin/kept" &&
                                   kept.contentDocument.readyState === "complete"; } catch (e) { return false; } });
const keptInvoke = bridgeOf(kept.contentWindow);
results.kept_before = await attempt(keptInvoke, "plugin:app|name");
let next = loaded(kept); kept.src = "/admin/kept-next"; await next;
results.kept_same_origin = await attempt(keptInvoke, "plugin:app|name");
next = loaded(kept); kept.src = "/admin/kept-sandboxed"; await next;
results.kept_sandboxed = await attempt(keptInvoke, "plugin:app|name");
next = loaded(kept); kept.src = "/admin/kept-scriptless"; await next;
results.kept_scriptless = await attempt(keptInvoke, "plugin:app|name");
next = loaded(kept); kept.src = CFG.other + "/elsewhere"; await next;
results.kept_elsewhere = await attempt(keptInvoke, "plugin:app|name");
await post("/report-top", results);"""
        main.pages["/admin"] = html(cfg, top, iframes)
        expected_top = {
            # Refused either way: by the shell for their address, or in the
            # page when the function came from the frame's first, empty
            # document and the frame has moved on since.
            "own": NAME, "blank": CHILD_REFUSED, "srcdoc": CHILD_REFUSED,
            "kept_before": NAME, "kept_same_origin": (False, "the calling document is gone"),
            "kept_sandboxed": (False, "the calling document is gone"),
            "kept_scriptless": (False, "the calling document is gone"),
            "kept_elsewhere": (False, "the calling document is gone"),
        }
        with App(opts.app, opts.artifacts, env=env_strict()) as app:
            deadline = time.monotonic() + DEADLINE_S
            report = main.wait_post("/report-top", deadline, app.running)
            check(report is not None, "no report from the top page; stderr:\n" + app.stderr())
            compare(report, expected_top, "top page")
            for name, (_, expected) in frames.items():
                got = main.wait_post("/report-" + name, deadline, app.running)
                check(got is not None, "no report from frame %s; stderr:\n%s" % (name, app.stderr()))
                compare(got["results"], {"plugin:app|name": expected}, "frame " + name)
            compare(main.posted("/report-port")[0]["results"], {"hello": refused("hello")}, "frame port")
            compare(main.posted("/report-sandboxed")[0]["results"], {"hello": refused("hello")}, "frame sandboxed")
            check(app.running(), "the app ended")
        no_warnings(app)


def case_navigation(opts):
    cert, key = frontend_cert(opts)
    with Server(cert, key) as other, Server() as plain, Server(cert, key, opts.port) as main:
        cfg = {"main": main.origin, "other": other.origin, "plain": plain.origin}
        # The app page: one call, one listener, three emissions; each must
        # come back exactly once however often this page has been loaded.
        app_page = r"""
const invoke = await waitFor(() => bridgeOf(window));
const round = new URLSearchParams(location.search).get("round") || "first";
const got = [];
const handler = window.__SHELL__.callback(e => got.push(e.payload));
const answers = [];
const name = await attempt(invoke, "plugin:app|name");
await attempt(invoke, "plugin:event|listen", {event: "h8:nav", handler});
for (let i = 0; i < 3; i++) await attempt(invoke, "plugin:event|emit", {event: "h8:nav", payload: i});
await attempt(invoke, "plugin:app|version");  // answered after every delivery above
await new Promise(r => setTimeout(r, 300));
await post("/report-" + round, {name, got});
const next = {first: CFG.other + "/away", back: "/admin/redirect"};
if (next[round]) location.href = next[round];"""
        main.pages["/admin"] = html(cfg, app_page)
        main.pages["/admin/redirect"] = ("redirect", other.origin + "/landed")
        away = calling_page(cfg, "/report-away", ["plugin:app|name"]).replace(
            "await post(", "setTimeout(() => { location.href = CFG.main + '/admin?round=back'; }, 50); await post(")
        other.pages["/away"] = away
        other.pages["/landed"] = calling_page(cfg, "/report-landed", ["plugin:app|name"]).replace(
            "await post(", "setTimeout(() => { location.href = CFG.plain + '/plain'; }, 50); await post(")
        plain.pages["/plain"] = calling_page(cfg, "/report-plain", ["plugin:app|name"]).replace(
            "await post(", "setTimeout(() => { location.href = CFG.main + '/admin/popups'; }, 50); await post(")
        # New windows: a script's window.open, a link to a new browsing
        # context clicked by script and one clicked by the (fake) user.
        popups = r"""
const opened = window.open(CFG.other + "/popup-open");
const a = document.getElementById("link");
a.click();
await post("/report-popups", {opened: opened === null ? null : "a window"});"""
        main.pages["/admin/popups"] = html(cfg, popups, (
            '<a id="link" target="_blank" href="%s/popup-link" style="position:fixed;inset:0;display:block;'
            'background:#2a6">new window</a>') % other.origin)
        other.pages["/popup-open"] = other.pages["/popup-link"] = html(cfg, 'await post("/report-popup", {});')
        with App(opts.app, opts.artifacts, env=env_strict()) as app:
            deadline = time.monotonic() + DEADLINE_S
            for round_name in ("first", "back"):
                got = main.wait_post("/report-" + round_name, deadline, app.running)
                check(got is not None, "no report of round %s; stderr:\n%s" % (round_name, app.stderr()))
                check(got == {"name": {"ok": True, "value": "Quelvane Orv"}, "got": [0, 1, 2]},
                      "round %s: %r" % (round_name, got))
            for name in ("away", "landed", "plain"):
                got = main.wait_post("/report-" + name, deadline, app.running)
                check(got is not None, "no report from %s; stderr:\n%s" % (name, app.stderr()))
                compare(got["results"], {"plugin:app|name": refused("plugin:app|name")}, name)
            got = main.wait_post("/report-popups", deadline, app.running)
            check(got == {"opened": None}, "window.open: %r" % got)
            # The pointer's click on the link, a user's gesture.
            clicked = subprocess.run([opts.x_keys, "click:700,450"], capture_output=True, text=True)
            check(clicked.returncode == 0, "x_keys: " + clicked.stderr)
            # The popup would report at once; give it the time a load takes.
            main.wait(lambda: main.posted("/report-popup"), time.monotonic() + 5, app.running)
            check(not main.posted("/report-popup") and not [g for g in other.gets if "popup" in g],
                  "a new window loaded: %r" % other.gets)
            out = subprocess.run([opts.tool, "find", "fixture"], capture_output=True, text=True)
            check(out.returncode != 0, "a second window is on screen")
            check(app.running(), "the app ended; stderr:\n" + app.stderr())
        no_warnings(app)


def case_tls(opts):
    cert, key = frontend_cert(opts)
    bad = os.path.join(opts.artifacts, "bad-certs")
    variants = [
        ("untrusted build", opts.untrusted_app, (cert, key)),
        ("expired", opts.app, make_certificate(bad, "expired", expired=True)),
        ("wrong name", opts.app, make_certificate(bad, "wrong-name", host="wrong.test")),
    ]
    for name, exe, (served_cert, served_key) in variants:
        with Server(served_cert, served_key, opts.port) as main:
            main.pages["/admin"] = html({"main": main.origin}, 'await post("/report", {});')
            with App(exe, opts.artifacts, name=name.replace(" ", "-")) as app:
                tried = main.wait(lambda: main.tls_failures, time.monotonic() + DEADLINE_S, app.running)
                check(tried, "%s: no refused handshake; stderr:\n%s" % (name, app.stderr()))
                # WebKit may try again; none of its attempts gets through.
                main.wait(lambda: main.gets, time.monotonic() + 3)
                check(not main.gets and not main.posts, "%s: the page loaded: %r" % (name, main.gets))
                check(app.running(), "%s: the app ended; stderr:\n%s" % (name, app.stderr()))


FLOOD = r"""
const invoke = await waitFor(() => bridgeOf(window));
const N = CFG.calls;
async function flood(n) {
  const counts = {ok: 0, refused: 0, other: 0};
  const others = {};
  const all = [];
  // In slices, so that the page itself keeps drawing while calls are out.
  for (let i = 0; i < n; i += 5000) {
    for (let j = i; j < Math.min(n, i + 5000); j++) {
      const key = j % 10 === 0 ? "plugin:window|close" : "plugin:app|name";
      all.push(invoke(key, {}).then(v => { if (v === "Quelvane Orv") counts.ok++; else counts.other++; },
        e => { if (text(e) === "Command plugin:window|close not allowed by ACL") counts.refused++;
               else { counts.other++; others[text(e)] = (others[text(e)] || 0) + 1; } }));
    }
    await new Promise(r => setTimeout(r, 0));
  }
  await Promise.all(all);
  return {counts, others};
}
await flood(10000);  // warm-up
await new Promise(r => setTimeout(r, 3000));
await post("/before", {});
// Frames drawn while the calls are out: the page must keep drawing (how
// often is a figure of bench/flood, not a test).
let frames = 0, running = true;
function frame() { frames++; if (running) requestAnimationFrame(frame); }
requestAnimationFrame(frame);
const got = await flood(N);
running = false;
await post("/report", {...got, frames});"""


def case_flood(opts):
    cert, key = frontend_cert(opts)
    with Server(cert, key, opts.port) as main:
        calls = 100000
        main.pages["/admin"] = html({"main": main.origin, "calls": calls}, FLOOD)
        with App(opts.app, opts.artifacts, env=env_strict()) as app:
            before = {}
            main.hooks["/before"] = lambda _: before.setdefault("pss", pss_kib(app.proc.pid))
            report = main.wait_post("/report", time.monotonic() + 240, app.running)
            check(report is not None, "no report; stderr:\n" + app.stderr())
            counts = report["counts"]
            check(counts == {"ok": calls * 9 // 10, "refused": calls // 10, "other": 0},
                  "answers: %r" % report)
            check(report["frames"] >= 2, "no frames drawn while the calls were out: %r" % report)
            time.sleep(5)  # settle: pending replies freed, caches trimmed
            after = pss_kib(app.proc.pid)
            print("flood: %d calls answered, %d frames drawn meanwhile, Pss %d -> %d KiB" % (
                calls, report["frames"], before["pss"], after))
            if opts.memory_check:
                check(after - before["pss"] < 5 * 1024,
                      "UI process Pss grew from %d to %d KiB" % (before["pss"], after))
            check(app.running(), "the app ended; stderr:\n" + app.stderr())
        no_warnings(app)


# Calls no page should make; each gets an error and the shell carries on.
BAD_INPUT = r"""
const invoke = await waitFor(() => bridgeOf(window));
const cyclic = {}; cyclic.self = cyclic;
let deep = 0; for (let i = 0; i < 200; i++) deep = [deep];
// A child whose function is called with arguments whose toJSON removes the
// child: nothing about the calling document may be read from a frame that
// has gone.
const child = document.createElement("iframe");
const childLoaded = loaded(child);
child.src = "/admin/child";
document.body.append(child);
await childLoaded;
const childInvoke = bridgeOf(child.contentWindow);
const calls = {
  "toJSON removes the calling frame": () => childInvoke("plugin:app|name", {toJSON() { child.remove(); return {}; }}),
  "no command": () => invoke(),
  "number command": () => invoke(42),
  "object command": () => invoke({toString() { return "plugin:app|name"; }}),
  "cyclic args": () => invoke("plugin:app|name", cyclic),
  "bigint args": () => invoke("plugin:app|name", {n: 1n}),
  "throwing toJSON": () => invoke("plugin:app|name", {toJSON() { throw new Error("no"); }}),
  "array args": () => invoke("plugin:app|name", [1, 2]),
  "deep args": () => invoke("plugin:app|name", {deep}),
  "huge args": () => invoke("plugin:app|name", {s: "x".repeat(CFG.max_args_bytes)}),  // over the cap by its wrapper
  "huge key": () => invoke("plugin:app|" + "n".repeat(1 << 20), {}),
  "key of 32 Mi characters": () => invoke("plugin:app|" + "n".repeat(32 << 20), {}),
  "key of 1025 bytes": () => invoke("plugin:app|" + "n".repeat(1025 - 11), {}),
  "key of 1025 bytes in 349 characters": () => invoke("plugin:app|" + "\u20ac".repeat(338), {}),
  "key of 1024 bytes": () => invoke("plugin:app|" + "n".repeat(1024 - 11), {}),
  "key with NUL": () => invoke("plugin:app|name\u0000tail", {}),
  "key with lone surrogate": () => invoke("plugin:app|name\ud800", {}),
  "key of two-, three- and four-byte characters": () => invoke("plugin:app|n\u00e9\u20ac\u{1f600}", {}),
  "empty key": () => invoke("", {}),
  "bar only": () => invoke("plugin:|", {}),
};
const results = {};
for (const [name, call] of Object.entries(calls)) {
  try { const p = call(); results[name] = {ok: true, value: await p}; }
  catch (e) { results[name] = {ok: false, value: text(e)}; }
}
results.after = await attempt(invoke, "plugin:app|name");
await post("/report", results);"""


def case_bad_input(opts):
    cert, key = frontend_cert(opts)
    with Server(cert, key, opts.port) as main:
        main.pages["/admin"] = html({"main": main.origin, "max_args_bytes": MAX_ARGS_BYTES}, BAD_INPUT)
        main.pages["/admin/child"] = html({"main": main.origin}, "")
        with App(opts.app, opts.artifacts, env=env_strict()) as app:
            report = main.wait_post("/report", time.monotonic() + DEADLINE_S, app.running)
            check(report is not None, "no report; stderr:\n" + app.stderr())
            # The key the page sent, not a shortened one, is what the access
            # check must see.
            expected = {name: (False, "invalid command: not a well-formed string")
                        for name in ("key with NUL", "key with lone surrogate")}
            # Whole, however many bytes its characters take: refused as itself.
            expected["key of two-, three- and four-byte characters"] = refused("plugin:app|n\u00e9\u20ac\U0001f600")
            # A key is refused over 1024 bytes before it is copied or sent;
            # one of exactly 1024 reaches the access check.
            too_long = (False, "invalid command: longer than 1024 bytes")
            for name in ("huge key", "key of 32 Mi characters", "key of 1025 bytes",
                         "key of 1025 bytes in 349 characters"):
                expected[name] = too_long
            expected["key of 1024 bytes"] = refused("plugin:app|" + "n" * (1024 - 11))
            # Refused, whichever way the removed frame is seen.
            expected["toJSON removes the calling frame"] = (False, [
                "the calling frame is gone", "the calling document is gone", refused("plugin:app|name")[1]])
            compare(report, expected, "bad input")
            after = report.pop("after")
            check(after == {"ok": True, "value": "Quelvane Orv"}, "after the bad calls: %r" % after)
            accepted = {name: got for name, got in report.items() if got["ok"] or not got["value"]}
            check(not accepted, "accepted or answered without a reason: %r" % accepted)
            check(app.running(), "the app ended")
        no_warnings(app)


def click_failure_link(opts):
    """Clicks the failure page's one link, in the middle of the window."""
    clicked = subprocess.run([opts.x_keys, "click:720,450"], capture_output=True, text=True)
    check(clicked.returncode == 0, "x_keys: " + clicked.stderr)


CRASH_LINE = "orv: the web process of window main ended (crashed); reloading the page\n"
CRASH_AGAIN = "orv: the web process of window main ended (crashed) again soon after a reload; not reloading\n"


def case_web_process_killed(opts):
    cert, key = frontend_cert(opts)
    with Server(cert, key, opts.port) as main:
        cfg = {"main": main.origin}
        main.pages["/admin"] = calling_page(cfg, "/report", ["plugin:app|name"])
        with App(opts.app, opts.artifacts, env=env_strict()) as app:
            deadline = time.monotonic() + DEADLINE_S
            check(main.wait_post("/report", deadline, app.running) is not None, "no first report; stderr:\n" + app.stderr())
            for kill, expected_line, loads in ((1, CRASH_LINE, 2), (2, CRASH_AGAIN, 2)):
                victims = web_processes(app.proc.pid)
                check(len(victims) == 1, "web processes of the app: %r" % descendants(app.proc.pid))
                os.kill(victims[0], signal.SIGKILL)
                got = main.wait(lambda: app.stderr().count("orv: the web process") >= kill, deadline, app.running)
                check(got, "kill %d: no line; stderr:\n%s" % (kill, app.stderr()))
                if loads > len(main.posted("/report")):
                    got = main.wait_post("/report", deadline, app.running, count=loads)
                    check(got is not None, "no report after the reload; stderr:\n" + app.stderr())
                    compare(got["results"], {"plugin:app|name": NAME}, "after the reload")
            # The second ending is not reloaded: the failure page takes the
            # place of the dead page, and its link loads the frontend again.
            main.wait(lambda: len(main.gets) > 2, time.monotonic() + 3)
            check(main.gets == ["/admin", "/admin"], "loads: %r" % main.gets)
            click_failure_link(opts)
            got = main.wait_post("/report", deadline, app.running, count=3)
            check(got is not None, "the failure page's link did not load the frontend; stderr:\n" + app.stderr())
            compare(got["results"], {"plugin:app|name": NAME}, "after the failure page")
            check(app.stderr() == CRASH_LINE + CRASH_AGAIN, "stderr:\n" + app.stderr())
            check(app.running(), "the app ended")


def case_calls_in_flight(opts):
    """Pages leave, and the window closes, with calls still out: late
    answers go nowhere, and nothing is reported or leaks."""
    cert, key = frontend_cert(opts)
    with Server(cert, key, opts.port) as main:
        cfg = {"main": main.origin}
        fire = r"""
const invoke = await waitFor(() => bridgeOf(window));
const fire = n => { for (let i = 0; i < n; i++) {
  invoke(i % 2 ? "plugin:image|from_bytes" : "plugin:app|name", {bytes: [1, 2, 3, 4]}).catch(() => {}); } };
"""
        main.pages["/admin"] = html(cfg, fire + 'fire(20000); location.href = "/admin/after";')
        main.pages["/admin/after"] = html(cfg, fire + r"""
const listen = await attempt(invoke, "plugin:event|listen", {event: "h8:x", handler: window.__SHELL__.callback(() => {})});
await post("/report", {name: await attempt(invoke, "plugin:app|name"), listen});
fire(20000);
await post("/closing", {});""")
        with App(opts.app, opts.artifacts, env=env_strict()) as app:
            deadline = time.monotonic() + DEADLINE_S
            report = main.wait_post("/report", deadline, app.running)
            check(report is not None, "no report after leaving a page mid-flood; stderr:\n" + app.stderr())
            check(report["name"] == {"ok": True, "value": "Quelvane Orv"} and report["listen"]["ok"], repr(report))
            check(main.wait_post("/closing", deadline, app.running) is not None,
                  "no closing post; exit status %r, stderr:\n%s" % (app.proc.poll(), app.stderr()))
            check(subprocess.run([opts.tool, "close", TITLE]).returncode == 0, "no window to close")
            rc = app.wait()
            check(rc == 0, "exit status %r; stderr:\n%s" % (rc, app.stderr()))
        no_warnings(app)


# The shell's failure page: what the window shows when its page cannot be
# loaded. The script in these addresses would report to the app's server.
def case_failure_page(opts):
    from urllib.parse import quote
    cert, key = frontend_cert(opts)
    with Server(cert, key) as other, Server(cert, key, opts.port) as main:
        cfg = {"main": main.origin, "other": other.origin}
        markup = ('<img src=x onerror="fetch(\'%s/pwned\', {method: \'POST\', mode: \'no-cors\'})">'
                  % main.origin)
        script = "<script>fetch('%s/pwned', {method: 'POST', mode: 'no-cors'})</script>" % main.origin
        # A port on this machine that nothing listens on (1 and other
        # well-known ports are refused by WebKit before it connects).
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            closed = probe.getsockname()[1]
        rounds = [
            ("app", "orv://localhost/" + quote(markup)),
            ("app", "https://127.0.0.1:%d/" % closed + quote(markup) + "?" + quote(script)),
            ("remote", "orv://localhost/" + quote(markup)),
            ("remote", "https://127.0.0.1:%d/" % closed + quote(markup) + "?q=" + quote(script) + "#" + quote(script)),
        ]
        with App(opts.app, opts.artifacts, env=env_strict()) as app:
            deadline = time.monotonic() + DEADLINE_S
            for i, (who, target) in enumerate(rounds + [("last", None)]):
                go = "" if target is None else (
                    "location.href = %s;" % json.dumps(target) if who == "app"
                    else "location.href = CFG.other + '/go-%d';" % i)
                other.pages["/go-%d" % i] = html(cfg, "location.href = %s;" % json.dumps(target or ""))
                main.pages["/admin"] = calling_page(cfg, "/report-%d" % i, ["plugin:app|name"]).replace(
                    "await post(", "setTimeout(() => { %s }, 100); await post(" % go)
                if i > 0:
                    click_failure_link(opts)
                got = main.wait_post("/report-%d" % i, deadline, app.running)
                check(got is not None, "round %d: the frontend did not load again; stderr:\n%s" % (i, app.stderr()))
                compare(got["results"], {"plugin:app|name": NAME}, "round %d" % i)
                if target is None:
                    break
                main.wait(lambda: main.posted("/pwned") or app.stderr().count("could not load") > i, deadline,
                          app.running)
                # Time for a script in the failure page to report.
                main.wait(lambda: main.posted("/pwned"), time.monotonic() + 1.5, app.running)
                check(not main.posted("/pwned"), "round %d: script of %s ran" % (i, target))
                check(app.stderr().count("could not load") > i,
                      "round %d: no failure for %s; stderr:\n%s" % (i, target, app.stderr()))
            check(app.running(), "the app ended; stderr:\n" + app.stderr())
        no_warnings(app)


def files_named(names, top):
    found = []
    for folder, _, files in os.walk(top):
        found += [os.path.join(folder, f) for f in files if f in names]
    return found


def wait_window(opts, title, seconds):
    """Whether a window of that title shows within `seconds`."""
    return poll(lambda: subprocess.run([opts.tool, "find", title], capture_output=True).returncode == 0,
                time.monotonic() + seconds) is not None


def case_downloads(opts):
    """A remote page's downloads write nothing; the application's go through
    the save dialog, and a cancelled dialog writes nothing either."""
    cert, key = frontend_cert(opts)
    scratch = os.environ.get("ORV_E2E_SCRATCH", os.environ["HOME"])
    names = ["saved.bin", "remote-a.bin", "remote-b.bin"]
    with Server(cert, key) as other, Server(cert, key, opts.port) as main:
        cfg = {"main": main.origin, "other": other.origin}
        main.pages["/admin/file"] = ("download", "saved.bin", b"app bytes")
        other.pages["/a"] = ("download", "remote-a.bin", b"remote bytes")
        other.pages["/b"] = ("download", "remote-b.bin", b"remote bytes")
        # The app's page stays while its load turns into a download; it
        # sends the window to the remote page when the test says so.
        main.pages["/admin/go"] = "wait"
        main.pages["/admin"] = html(cfg, r"""
await post("/report-app", {});
location.href = "/admin/file";
// (A load that turns into a download stops the page's other loads.)
for (;;) {
  try { if ((await (await fetch("/admin/go")).text()) === "go") break; } catch (e) {}
  await new Promise(r => setTimeout(r, 200));
}
location.href = CFG.other + "/remote";""")
        other.pages["/remote"] = html(cfg, r"""
for (const path of ["/a", "/b"]) {
  const a = document.createElement("a");
  a.href = path; a.download = ""; document.body.append(a); a.click();
  await new Promise(r => setTimeout(r, 300));
}
await post("/report-remote", {});""")
        with App(opts.app, opts.artifacts, env=env_strict()) as app:
            deadline = time.monotonic() + DEADLINE_S
            check(main.wait_post("/report-app", deadline, app.running) is not None, "no app page; " + app.stderr())
            check(wait_window(opts, "Save File", 30), "no save dialog for the app's download; stderr:\n" + app.stderr())
            check(subprocess.run([opts.tool, "close", "Save File"]).returncode == 0, "could not close the dialog")
            time.sleep(1.5)  # time for a cancelled save to write anything it would
            check(not files_named(names, scratch), "written: %r" % files_named(names, scratch))
            main.pages["/admin/go"] = "go"
            got = main.wait_post("/report-remote", deadline, app.running)
            check(got is not None, "the remote page did not run (app server saw %r, remote %r); stderr:\n%s" % (
                main.gets[-5:], other.gets, app.stderr()))
            cancelled = main.wait(lambda: app.stderr().count("cancelled a download") >= 2, deadline, app.running)
            check(cancelled, "remote downloads not cancelled; stderr:\n" + app.stderr())
            check(not wait_window(opts, "Save File", 1), "a save dialog for a remote page's download")
            check(not files_named(names, scratch), "written: %r" % files_named(names, scratch))
            check(app.running(), "the app ended; stderr:\n" + app.stderr())


CASES = {
    "frames": case_frames,
    "navigation": case_navigation,
    "tls": case_tls,
    "flood": case_flood,
    "web-process-killed": case_web_process_killed,
    "calls-in-flight": case_calls_in_flight,
    "bad-input": case_bad_input,
    "failure-page": case_failure_page,
    "downloads": case_downloads,
}


def main():
    def own_arguments(parser):
        parser.add_argument("--untrusted-app", help="the build that trusts no extra certificate")
        parser.add_argument("--no-memory-check", dest="memory_check", action="store_false",
                            help="for sanitizer builds, whose quarantine keeps what is freed")
    return run_main(CASES, own_arguments)


if __name__ == "__main__":
    sys.exit(main())
